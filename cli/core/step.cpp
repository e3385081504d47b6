// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "step.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <vector>

#include "library_call.h"
#include "tavoxlink.h"

namespace tavox::cli {
namespace {

using std::chrono::steady_clock;

constexpr std::array<const char*, 12> kParameterLabels = {
    "Project Name",        "File created",     "File downloaded",   "CPU Name",
    "CPU Clock",           "Flash to program", "EEprom to program", "UserRow to program",
    "Auto release target", "Prog Mode",        "Encryption",        "Target powered by"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

nlohmann::ordered_json OutcomeJson(const Outcome& o) {
    return {{"result", TPrgResultName(o.code)}, {"code", o.code}, {"text", o.text}};
}

// Opens `file` on the programmer, closing whatever is open first, so every run starts from
// the card file's own data.
Outcome OpenProject(int ch, const std::string& file) {
    const Outcome state = CallLibrary([&](auto r, auto t) { GetFileState(ch, r, t); });
    if (state.code == resOk)
        CallLibrary([&](auto r, auto t) { CloseAfile(ch, r, t); });
    return CallLibrary([&](auto r, auto t) { OpenAfile(ch, file.c_str(), r, t); });
}

// The name of the open project, or the failure that says why there is none.
Outcome OpenProjectName(int ch) {
    Outcome state = CallLibrary([&](auto r, auto t) { GetFileState(ch, r, t); });
    state.text = Trimmed(state.text);
    return state;
}

Outcome WriteSerial(int ch, const SerialInjection& where, std::uint64_t number) {
    const std::vector<std::uint8_t> bytes = EncodeSerial(number, where.format, where.width);
    const auto count = static_cast<std::int32_t>(bytes.size());
    return CallLibrary([&](auto r, auto t) {
        switch (where.area) {
            case SerialArea::flash:
                DownOverBlockF(ch, bytes.data(), where.address, count, r, t);
                break;
            case SerialArea::eeprom:
                DownOverBlockE(ch, bytes.data(), where.address, count, r, t);
                break;
            case SerialArea::userrow:
                DownOverBlockU(ch, bytes.data(), where.address, count, r, t);
                break;
        }
    });
}

class StepRun {
  public:
    StepRun(const Step& step, const Device& device, std::optional<std::uint64_t> serial,
            StepContext& context)
        : step_(step), device_(device), context_(context), started_(context.pacer.Now()) {
        record_.time = std::chrono::system_clock::now();
        record_.programmer = device.programmer;
        record_.channel = device.channel;
        record_.action = std::string(StepName(step.kind));
        record_.project = step.file;
        record_.serial = serial;
    }

    DeviceRecord Run() {
        context_.progress.Started(device_, record_.action);
        // Runs on the device's own thread: whatever goes wrong ends as this device's record.
        try {
            Dispatch();
        } catch (const std::exception& e) {
            Fail({resNone, fmt::format("tavox: {}", e.what())});
        }
        record_.duration =
            std::chrono::duration_cast<std::chrono::milliseconds>(context_.pacer.Now() - started_);
        context_.progress.Finished(record_);
        return record_;
    }

  private:
    void Dispatch() {
        switch (step_.kind) {
            case StepKind::list:
                List();
                break;
            case StepKind::files:
                Files();
                break;
            case StepKind::params:
                Params();
                break;
            case StepKind::download:
                Download();
                break;
            case StepKind::remove:
                Single(CallLibrary(
                           [&](auto r, auto t) { DeleteAfile(ch(), step_.file.c_str(), r, t); }),
                       resOk);
                break;
            case StepKind::program:
                Cycle(true);
                break;
            case StepKind::verify:
                Cycle(false);
                break;
            case StepKind::erase:
                if (OpenIfAsked())
                    Single(CallLibrary([&](auto r, auto t) { EraseDevice(ch(), r, t); }), resOk);
                break;
            case StepKind::check:
                Check();
                break;
            case StepKind::fuses:
                Fuses();
                break;
            case StepKind::voltage:
                Voltage();
                break;
            case StepKind::readback:
                Readback();
                break;
            case StepKind::release:
                Single(CallLibrary([&](auto r, auto t) { ReleaseTarget(ch(), r, t); }), resOk);
                break;
        }
    }

    int ch() const { return device_.channel; }

    void Single(const Outcome& outcome, std::int32_t good) {
        record_.outcome = outcome;
        record_.passed = outcome.code == good;
    }

    bool Fail(const Outcome& outcome) {
        record_.outcome = outcome;
        record_.passed = false;
        return false;
    }

    bool OpenIfAsked() {
        if (step_.file.empty())
            return true;
        const Outcome open = OpenProject(ch(), step_.file);
        return open.code == resOk || Fail(open);
    }

    void List() {
        const Outcome init = CallLibrary([&](auto r, auto t) { InitChannel(ch(), r, t); });
        const Outcome check = CallLibrary([&](auto r, auto t) { CheckProgrammer(ch(), r, t); });
        const Outcome files = CallLibrary([&](auto r, auto t) { GetFileNames(ch(), r, t); });
        record_.data["init"] = OutcomeJson(init);
        record_.data["check"] = OutcomeJson(check);
        record_.data["files"] = FileList(files);
        record_.outcome = init.code != progFound ? init
                          : check.code != MMCok  ? check
                          : files.code != resOk  ? files
                                                 : check;
        record_.passed = init.code == progFound && check.code == MMCok && files.code == resOk;
    }

    static nlohmann::ordered_json FileList(const Outcome& files) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        if (files.code == resOk) {
            for (const std::string& line : Lines(files.text)) {
                if (!Trimmed(line).empty())
                    names.push_back(Trimmed(line));
            }
        }
        return names;
    }

    void Files() {
        const Outcome files = CallLibrary([&](auto r, auto t) { GetFileNames(ch(), r, t); });
        record_.data["files"] = FileList(files);
        Single(files.code == resOk
                   ? Outcome{resOk, fmt::format("{} files", record_.data["files"].size())}
                   : files,
               resOk);
    }

    void Params() {
        const Outcome params =
            CallLibrary([&](auto r, auto t) { GetProjParams(ch(), step_.file.c_str(), r, t); });
        if (params.code != resOk) {
            Fail(params);
            return;
        }
        const std::vector<std::string> lines = Lines(params.text);
        nlohmann::ordered_json table = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < kParameterLabels.size(); ++i)
            table[kParameterLabels[i]] = i < lines.size() ? lines[i] : "";
        record_.data["parameters"] = table;
        Single({resOk, lines.empty() ? std::string() : lines.front()}, resOk);
    }

    void Download() {
        record_.project = CardNameFor(step_.file);
        Outcome result =
            CallLibrary([&](auto r, auto t) { DownloadFile(ch(), step_.file.c_str(), r, t); });
        if (result.code == FileExist && step_.replace) {
            const Outcome removed = CallLibrary(
                [&](auto r, auto t) { DeleteAfile(ch(), record_.project.c_str(), r, t); });
            if (removed.code != resOk) {
                Fail(removed);
                return;
            }
            result =
                CallLibrary([&](auto r, auto t) { DownloadFile(ch(), step_.file.c_str(), r, t); });
        }
        Single(result, resOk);
    }

    void Cycle(bool programming) {
        const Outcome open = OpenProject(ch(), step_.file);
        if (open.code != resOk) {
            Fail(open);
            return;
        }
        if (programming && step_.serial && record_.serial) {
            const Outcome written = WriteSerial(ch(), *step_.serial, *record_.serial);
            if (written.code != resOk) {
                Fail(written);
                return;
            }
        }
        const Outcome start = CallLibrary([&](auto r, auto t) {
            if (programming)
                ProgDevice(ch(), r, t);
            else
                VerifyDevice(ch(), r, t);
        });
        if (start.code != resOk) {
            Fail(start);
            return;
        }
        const CycleEnd end = FollowCycle(
            ch(), context_.follow, context_.pacer,
            [&](const Outcome& s) { context_.progress.Phase(device_, s, PhaseFraction(s.code)); });
        record_.phases = end.phases;
        Single(end.last, progDone);
    }

    void Check() {
        if (!OpenIfAsked())
            return;
        const Outcome blank = CallLibrary([&](auto r, auto t) { CheckDevice(ch(), r, t); });
        std::int32_t volts = 0;
        const Outcome voltage =
            CallLibrary([&](auto r, auto t) { GetTargVolt(ch(), &volts, r, t); });
        record_.data["blank"] = OutcomeJson(blank);
        record_.data["voltage"] = voltage.text;
        Single(blank, resOk);
    }

    void Voltage() {
        std::int32_t volts = 0;
        const Outcome voltage =
            CallLibrary([&](auto r, auto t) { GetTargVolt(ch(), &volts, r, t); });
        record_.data["voltage"] = voltage.text;
        record_.data["voltage_10mV"] = volts;
        Single(voltage, resOk);
    }

    void Fuses() {
        if (!OpenIfAsked())
            return;
        static constexpr std::array<std::pair<char, const char*>, 11> kSelectors = {{
            {'L', "lock"},
            {'F', "F"},
            {'H', "H"},
            {'E', "E"},
            {'I', "I"},
            {'J', "J"},
            {'K', "K"},
            {'0', "cal0"},
            {'1', "cal1"},
            {'2', "cal2"},
            {'3', "cal3"},
        }};
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        std::string summary;
        for (const auto& [selector, name] : kSelectors) {
            std::int32_t value = 255;
            const Outcome read = CallLibrary([&, sel = selector](auto r, auto t) {
                GetFuses(ch(), static_cast<std::uint32_t>(sel), &value, r, t);
            });
            if (read.code != resOk) {
                record_.data["fuses"] = values;
                Fail({read.code, fmt::format("{}: {}", name, read.text)});
                return;
            }
            values[name] = read.text;
            summary += fmt::format("{}{}={}", summary.empty() ? "" : " ", name, read.text);
        }
        record_.data["fuses"] = values;
        Single({resOk, summary}, resOk);
    }

    std::optional<std::int32_t> ProjectSize() {
        const Outcome name = OpenProjectName(ch());
        if (name.code != resOk) {
            Fail(name);
            return std::nullopt;
        }
        record_.project = name.text;
        const Outcome params =
            CallLibrary([&](auto r, auto t) { GetProjParams(ch(), name.text.c_str(), r, t); });
        if (params.code != resOk) {
            Fail(params);
            return std::nullopt;
        }
        const std::vector<std::string> lines = Lines(params.text);
        const std::size_t line = step_.readback.area == SerialArea::flash    ? 5
                                 : step_.readback.area == SerialArea::eeprom ? 6
                                                                             : 7;
        const std::optional<std::int32_t> size =
            line < lines.size() ? ParameterBytes(lines[line]) : std::nullopt;
        if (!size || *size == 0) {
            Fail({ParmErr, fmt::format("the project {} has no {} data; give --size", name.text,
                                       AreaName(step_.readback.area))});
            return std::nullopt;
        }
        return size;
    }

    void Readback() {
        const ReadbackRequest& req = step_.readback;
        if (!OpenIfAsked())
            return;
        std::optional<std::int32_t> size = req.size;
        if (!size && !(size = ProjectSize()))
            return;
        if (record_.project.empty()) {
            if (const Outcome open = OpenProjectName(ch()); open.code == resOk)
                record_.project = open.text;
        }
        std::vector<std::uint8_t> image;
        image.reserve(static_cast<std::size_t>(*size));
        Outcome last{resOk, "resOK"};
        for (std::int32_t at = req.address; at < req.address + *size; at += 256) {
            const std::int32_t want = std::min<std::int32_t>(256, req.address + *size - at);
            std::array<std::uint8_t, 256> block{};
            last = CallLibrary([&](auto r, auto t) {
                switch (req.area) {
                    case SerialArea::flash:
                        ReadBackChipF(ch(), block.data(), at, r, t);
                        break;
                    case SerialArea::eeprom:
                        ReadBackChipE(ch(), block.data(), at, want, r, t);
                        break;
                    case SerialArea::userrow:
                        ReadBackChipU(ch(), block.data(), at, r, t);
                        break;
                }
            });
            if (last.code != resOk) {
                Fail({last.code, fmt::format("at 0x{:X}: {}", at, last.text)});
                return;
            }
            image.insert(image.end(), block.begin(), block.begin() + want);
            context_.progress.Phase(
                device_, {resOk, fmt::format("read {} of {} bytes", image.size(), *size)},
                static_cast<double>(image.size()) / *size);
        }
        const std::string out = ExpandPattern(req.out, device_);
        record_.data["image"] = out;
        record_.data["bytes"] = image.size();
        if (!WriteImage(out, image, static_cast<std::uint32_t>(req.address), req.format)) {
            Fail({FileErr, fmt::format("cannot write {}", out)});
            return;
        }
        Single({resOk, fmt::format("{} bytes of {} saved", image.size(), AreaName(req.area))},
               resOk);
    }

    const Step& step_;
    const Device& device_;
    StepContext& context_;
    steady_clock::time_point started_;
    DeviceRecord record_;
};

}  // namespace

std::string_view StepName(StepKind kind) {
    switch (kind) {
        case StepKind::list:
            return "list";
        case StepKind::files:
            return "files";
        case StepKind::params:
            return "params";
        case StepKind::download:
            return "download";
        case StepKind::remove:
            return "delete";
        case StepKind::program:
            return "program";
        case StepKind::verify:
            return "verify";
        case StepKind::erase:
            return "erase";
        case StepKind::check:
            return "check";
        case StepKind::fuses:
            return "fuses";
        case StepKind::voltage:
            return "voltage";
        case StepKind::readback:
            return "readback";
        case StepKind::release:
            return "release";
    }
    return "?";
}

double PhaseFraction(std::int32_t code) {
    switch (code) {
        case eraChip:
            return 0.05;
        case prgFlash:
        case verifyFlash:
            return 0.15;
        case prgEEp:
        case verifyEEp:
            return 0.75;
        case prgUsrRow:
        case verifyUsrRow:
            return 0.9;
        case progDone:
            return 1.0;
        default:
            return 0.0;
    }
}

DeviceRecord RunStep(const Step& step, const Device& device, std::optional<std::uint64_t> serial,
                     StepContext& context) {
    return StepRun(step, device, serial, context).Run();
}

std::string CardNameFor(std::string_view path) {
    std::string name = std::filesystem::path(Trimmed(path)).filename().string().substr(0, 64);
    std::string ext;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        ext = name.substr(dot);
        name.erase(dot);
    }
    std::erase(name, ' ');
    name = name.substr(0, 8);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name + ext;
}

std::string ExpandPattern(std::string_view pattern, const Device& device) {
    std::string out(pattern);
    const auto replace = [&out](std::string_view key, const std::string& value) {
        for (std::size_t at = out.find(key); at != std::string::npos;
             at = out.find(key, at + value.size()))
            out.replace(at, key.size(), value);
    };
    replace("{channel}", std::to_string(device.channel));
    replace("{programmer}", device.programmer);
    return out;
}

std::optional<std::int32_t> ParameterBytes(std::string_view line) {
    if (line == "none")
        return 0;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || std::string_view(end, line.data() + line.size() - end) != " bytes")
        return std::nullopt;
    return value;
}

}  // namespace tavox::cli

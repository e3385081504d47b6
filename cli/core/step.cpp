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

#include "cycle/board_cycle.h"
#include "cycle/serial_place_check.h"
#include "fingerprint/fingerprint_cache.h"
#include "library_call.h"
#include "tavoxlink.h"
#include "whole_file.h"

namespace tavox::cli {
namespace {

using std::chrono::steady_clock;

// Carries out one step of a command on one device and gives back what happened as a DeviceRecord.
// RunStep builds a StepRun, whose Run announces the start, dispatches on the step's kind, takes
// the time and reports the finished record. The branches call the programmer library or the line
// layer and leave outcome, verdict and details in the one shared record. Steps that need a project
// open the file they name or, without a name, use the one already open. The range checks and
// ExpandPattern also serve the session's checks before any device is touched.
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
    return line::OpenProject(ch, file, CurrentCallObserver());
}

// The name of the open project, or the failure that says why there is none.
Outcome OpenProjectName(int ch) {
    // The text is trimmed because it is used as a file name afterwards, both for GetProjParams and
    // in the record.
    Outcome state =
        CallLibrary(ch, "GetFileState", [&](auto r, auto t) { GetFileState(ch, r, t); });
    state.text = Trimmed(state.text);
    return state;
}

// One step on one device, for a single Run: the record starts in the constructor and is filled in
// as the step goes on. Step, device and context are held by reference and must outlive the object.
class StepRun {
  public:
    StepRun(const Step& step, const Device& device, std::optional<std::uint64_t> serial,
            StepContext& context)
        : step_(step), device_(device), context_(context), started_(context.pacer.Now()) {
        // The wall clock dates the record, while the duration comes from the pacer's clock, so a
        // change of the system time does not bend it.
        record_.time = std::chrono::system_clock::now();
        record_.programmer = device.programmer;
        record_.channel = device.channel;
        record_.action = std::string(StepName(step.kind));
        // Only a first value: a download puts the card's name here, and a read-back the name of
        // the project it finds open.
        record_.project = step.file;
        record_.serial = serial;
    }

    DeviceRecord Run() {
        context_.progress.Started(device_, record_.action);
        // Runs on the device's own thread: whatever goes wrong ends as this device's record.
        try {
            Dispatch();
        } catch (const std::exception& e) {
            // An exception has no library code, so resNone stands in. Data that the step had
            // already put into the record stays there.
            Fail({resNone, fmt::format("tavox: {}", e.what())});
        }
        // Taken after the catch, so a failed step has its duration too, and before Finished, which
        // passes the record on.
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
                // The remembered fingerprint is dropped before the delete and whatever its result.
                // At worst it is read again; kept, it could describe a file that is gone.
                line::ProcessFingerprints().Forget(ch(), step_.file);
                Single(CallLibrary(
                           ch(), "DeleteAfile",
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
                    Single(CallLibrary(ch(), "EraseDevice",
                                       [&](auto r, auto t) { EraseDevice(ch(), r, t); }),
                           resOk);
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
                Single(CallLibrary(ch(), "ReleaseTarget",
                                   [&](auto r, auto t) { ReleaseTarget(ch(), r, t); }),
                       resOk);
                break;
        }
    }

    int ch() const { return device_.channel; }

    // The code that counts as success depends on the call: resOk for single library calls,
    // progDone for a whole program or verify cycle.
    void Single(const Outcome& outcome, std::int32_t good) {
        record_.outcome = outcome;
        record_.passed = outcome.code == good;
    }

    // Returns false so that a caller can record the failure and report it in one expression, as
    // OpenIfAsked does.
    bool Fail(const Outcome& outcome) {
        record_.outcome = outcome;
        record_.passed = false;
        return false;
    }

    // True means a step may go on: the named file was opened, or none was named and the programmer
    // keeps what it has open. On false the failure is already in the record, so callers just
    // return.
    bool OpenIfAsked() {
        if (step_.file.empty())
            return true;
        const Outcome open = OpenProject(ch(), step_.file);
        return open.code == resOk || Fail(open);
    }

    // All three calls are made even when an early one fails, so the record shows how far a
    // programmer gets.
    void List() {
        const Outcome init =
            CallLibrary(ch(), "InitChannel", [&](auto r, auto t) { InitChannel(ch(), r, t); });
        const Outcome check = CallLibrary(ch(), "CheckProgrammer",
                                          [&](auto r, auto t) { CheckProgrammer(ch(), r, t); });
        const Outcome files =
            CallLibrary(ch(), "GetFileNames", [&](auto r, auto t) { GetFileNames(ch(), r, t); });
        record_.data["init"] = OutcomeJson(init);
        record_.data["check"] = OutcomeJson(check);
        record_.data["files"] = FileList(files);
        // The first failure in call order becomes the outcome. With the programmer found, a bad
        // card check and a readable file list, it is the card check that is reported. When all is
        // well the check's text is shown.
        record_.outcome = init.code != progFound ? init
                          : check.code != MMCok  ? check
                          : files.code != resOk  ? files
                                                 : check;
        record_.passed = init.code == progFound && check.code == MMCok && files.code == resOk;
    }

    // A failed listing gives an empty array, so the "files" field is present either way and the
    // outcome tells an empty card from a failed call.
    static nlohmann::ordered_json FileList(const Outcome& files) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        if (files.code == resOk) {
            for (const std::string& line : TextLines(files.text)) {
                if (!Trimmed(line).empty())
                    names.push_back(Trimmed(line));
            }
        }
        return names;
    }

    void Files() {
        const Outcome files =
            CallLibrary(ch(), "GetFileNames", [&](auto r, auto t) { GetFileNames(ch(), r, t); });
        record_.data["files"] = FileList(files);
        Single(files.code == resOk
                   ? Outcome{resOk, fmt::format("{} files", record_.data["files"].size())}
                   : files,
               resOk);
    }

    void Params() {
        const Outcome params = CallLibrary(ch(), "GetProjParams", [&](auto r, auto t) {
            GetProjParams(ch(), step_.file.c_str(), r, t);
        });
        if (params.code != resOk) {
            Fail(params);
            return;
        }
        const ProjectParameters parameters(params.text);
        nlohmann::ordered_json table = nlohmann::ordered_json::object();
        // Labels and fields are matched by position: the order of kParameterLabels has to follow
        // the order that ProjectParameters::Field counts in.
        for (std::size_t i = 0; i < kParameterLabels.size(); ++i)
            table[kParameterLabels[i]] = parameters.Field(i);
        // The release the card file holds, read once per programmer and file.
        const line::FingerprintReading release = line::ProcessFingerprints().OfParameters(
            ch(), device_.programmer, step_.file, params.text, false, CurrentCallObserver());
        // A fingerprint that cannot be read does not fail the step: the table says why, and
        // record_.fingerprint keeps its initial value.
        if (release.fingerprint) {
            table["Fingerprint"] = release.fingerprint->Shown();
            table["Fingerprint, whole"] = release.fingerprint->whole;
            record_.fingerprint = release.fingerprint->whole;
        } else {
            table["Fingerprint"] = "not read: " + release.failure.text;
        }
        record_.data["parameters"] = table;
        Single({resOk, parameters.projectName}, resOk);
    }

    // A download ties the release on the card to the file the engineer loaded: the PC file's
    // SHA-256 beside the card file's fingerprint, read now that the file changed.
    void RecordRelease() {
        // Called once the download has passed. A hash or fingerprint that cannot be had is written
        // down as a problem and leaves the verdict alone.
        std::string why;
        if (const std::optional<std::string> sha = line::FileSha256(step_.file, why))
            record_.data["file_sha256"] = *sha;
        else
            record_.data["file_sha256_problem"] = why;
        const line::FingerprintReading release = line::ProcessFingerprints().Of(
            ch(), device_.programmer, record_.project, false, CurrentCallObserver());
        if (release.fingerprint) {
            record_.data["fingerprint"] = release.fingerprint->Shown();
            record_.fingerprint = release.fingerprint->whole;
        } else {
            record_.data["fingerprint"] = "not read: " + release.failure.text;
        }
    }

    void Download() {
        // From here on the record names the file as the card does. Delete and fingerprint go by
        // this name, while DownloadFile and the SHA-256 need the PC path in step_.file.
        record_.project = tavoxlink::CardName(Trimmed(step_.file));
        // Whatever happens next, the card file of that name is not the one read before.
        line::ProcessFingerprints().Forget(ch(), record_.project);
        Outcome result = CallLibrary(ch(), "DownloadFile", [&](auto r, auto t) {
            DownloadFile(ch(), step_.file.c_str(), r, t);
        });
        // Only a name clash with replace set leads to a delete and a second download. Any other
        // failure, or a clash without replace, goes straight to the record. Once the delete has
        // succeeded the old file is gone, whatever the second download gives.
        if (result.code == FileExist && step_.replace) {
            const Outcome removed = CallLibrary(ch(), "DeleteAfile", [&](auto r, auto t) {
                DeleteAfile(ch(), record_.project.c_str(), r, t);
            });
            if (removed.code != resOk) {
                Fail(removed);
                return;
            }
            result = CallLibrary(ch(), "DownloadFile", [&](auto r, auto t) {
                DownloadFile(ch(), step_.file.c_str(), r, t);
            });
        }
        Single(result, resOk);
        if (result.code == resOk)
            RecordRelease();
    }

    // Program and verify share one path and differ only in the cycle's kind. The request takes the
    // serial number's place from the step and its value from the record, where the constructor put
    // it.
    void Cycle(bool programming) {
        const line::BoardCycleRequest request{
            programming ? line::CycleKind::program : line::CycleKind::verify,
            step_.file,
            step_.serial,
            record_.serial,
            context_.follow,
            line::PartMemoryCheck(),
            &line::ProcessFingerprints(),
            device_.programmer};
        const line::BoardCycleReport report = line::RunBoardCycle(
            ch(), request, context_.pacer,
            [&](const Outcome& s) { context_.progress.Phase(device_, s, PhaseFraction(s.code)); },
            CurrentCallObserver());
        if (report.note)
            record_.data["note"] = *report.note;
        // Copied before the verdict and for failed cycles too: the phases, the serial number's
        // reach and the fingerprint are wanted most when a board did not pass.
        record_.phases = report.phases;
        record_.serialReach = report.reach;
        record_.fingerprint = report.fingerprint;
        Single(report.outcome, progDone);
    }

    // The blank check alone decides whether the step passes. The voltage is extra information, and
    // a failed reading shows only as its text.
    void Check() {
        if (!OpenIfAsked())
            return;
        const Outcome blank =
            CallLibrary(ch(), "CheckDevice", [&](auto r, auto t) { CheckDevice(ch(), r, t); });
        std::int32_t volts = 0;
        const Outcome voltage = CallLibrary(
            ch(), "GetTargVolt", [&](auto r, auto t) { GetTargVolt(ch(), &volts, r, t); });
        record_.data["blank"] = OutcomeJson(blank);
        record_.data["voltage"] = voltage.text;
        Single(blank, resOk);
    }

    void Voltage() {
        // Starts at zero because the value goes into the record even when the call fails. The key
        // gives the unit: 330 means 3.30 V.
        std::int32_t volts = 0;
        const Outcome voltage = CallLibrary(
            ch(), "GetTargVolt", [&](auto r, auto t) { GetTargVolt(ch(), &volts, r, t); });
        record_.data["voltage"] = voltage.text;
        record_.data["voltage_10mV"] = volts;
        Single(voltage, resOk);
    }

    void Fuses() {
        if (!OpenIfAsked())
            return;
        // The character is what GetFuses is asked for; the string is the key in the JSON and the
        // label in the summary. The order here is the order of both.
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
            // The selector is captured as a copy under a new name because C++17 does not let a
            // lambda capture a structured binding directly.
            const Outcome read = CallLibrary(ch(), "GetFuses", [&, sel = selector](auto r, auto t) {
                GetFuses(ch(), static_cast<std::uint32_t>(sel), &value, r, t);
            });
            // The first selector that fails ends the step. The values read so far are kept in the
            // record, and the failure text starts with the name that could not be read.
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

    // The open project's parameters, which tell the part and what the project programs.
    std::optional<ProjectParameters> OpenProjectParameters() {
        // Empty means the failure is already in the record, so the caller only has to return.
        const Outcome name = OpenProjectName(ch());
        if (name.code != resOk) {
            Fail(name);
            return std::nullopt;
        }
        // Set before the parameters are read, so a failure there still names the project, also
        // when the step named no file.
        record_.project = name.text;
        const Outcome params = CallLibrary(ch(), "GetProjParams", [&](auto r, auto t) {
            GetProjParams(ch(), name.text.c_str(), r, t);
        });
        if (params.code != resOk) {
            Fail(params);
            return std::nullopt;
        }
        return ProjectParameters(params.text);
    }

    // The order matters: project, size, range and output file are settled first, then the part is
    // read whole into memory, and only then is anything written. A read that fails halfway
    // therefore puts no partial image into the output.
    void Readback() {
        const ReadbackRequest& req = step_.readback;
        if (!OpenIfAsked())
            return;
        const std::optional<ProjectParameters> params = OpenProjectParameters();
        if (!params)
            return;
        std::int64_t size = req.size.value_or(0);
        // Without a given size, the amount of data the project has for this area is used; none or
        // zero is an error, since nothing says how much to read. A given size skips this and goes
        // straight to the range check.
        if (!req.size) {
            size = params->ProgramBytes(req.area).value_or(0);
            if (size == 0) {
                Fail({ParmErr, fmt::format("the project {} has no {} data; give --size",
                                           record_.project, AreaName(req.area))});
                return;
            }
        }
        // Checked before anything is read, in 64 bits, so no address can wrap.
        if (const std::string problem =
                ReadbackRangeProblem(req.area, req.address, size, params->Memory());
            !problem.empty()) {
            Fail({ParmErr, problem});
            return;
        }
        const bool toStdout = req.out == kStandardOutput;
        const std::string out =
            toStdout ? std::string("(standard output)") : ExpandPattern(req.out, device_);
        // The file is made before the read, so a folder that cannot take it costs no time.
        std::optional<WholeFile> file;
        if (!toStdout) {
            try {
                // Any exception from making the file becomes a FileErr with its text, not the
                // general failure that Run would record.
                file.emplace(out);
            } catch (const std::exception& e) {
                Fail({FileErr, e.what()});
                return;
            }
        }
        std::vector<std::uint8_t> image;
        image.reserve(static_cast<std::size_t>(size));
        const std::int64_t end = req.address + size;
        // Reads blocks of 256 bytes, the last one shorter. From address 256 with size 600, end is
        // 856 and the blocks are 256 bytes at 256, 256 at 512 and 88 at 768.
        for (std::int64_t at = req.address; at < end; at += 256) {
            const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(256, end - at));
            // The library takes 32-bit values, so the loop counts in 64 bits and narrows only
            // here, after the range check has passed.
            const auto address = static_cast<std::int32_t>(at);
            std::array<std::uint8_t, 256> block{};
            // This wrapper returns an Outcome itself, so the call goes through Observed under its
            // area's name and not through CallLibrary.
            const Outcome last =
                Observed(ch(), fmt::format("ReadBackChip{}", tavoxlink::AreaLetter(req.area)),
                         tavoxlink::ReadBackChip(ch(), req.area, block.data(), address, want));
            if (last.code != resOk) {
                // The address is the start of the block that failed, not of the exact byte.
                Fail({last.code, fmt::format("at 0x{:X}: {}", at, last.text)});
                return;
            }
            // Only the bytes asked for are kept. In a short last block the rest of the array is
            // zero filling and must not get into the image.
            image.insert(image.end(), block.begin(), block.begin() + want);
            // The fraction counts bytes already held: after 512 of 600 it is about 0.85, and it
            // reaches 1 with the last block, before the image is saved.
            context_.progress.Phase(device_,
                                    {resOk, fmt::format("read {} of {} bytes", image.size(), size)},
                                    static_cast<double>(image.size()) / static_cast<double>(size));
        }
        // The start address goes along with the data because an output format may have to state
        // where the bytes belong.
        const std::string bytes =
            ImageBytes(image, static_cast<std::uint32_t>(req.address), req.format);
        if (toStdout) {
            // A missing stream counts as a failed write. The flush makes a write error show now,
            // before the step is recorded as passed.
            if (context_.imageOut == nullptr ||
                !context_.imageOut->write(bytes.data(), static_cast<std::streamsize>(bytes.size()))
                     .flush()) {
                Fail({FileErr, "cannot write the image to standard output"});
                return;
            }
        } else {
            try {
                // Written in one piece and then committed. An exception from either call fails the
                // step, although the part itself was read without error.
                file->Write(bytes);
                file->Commit();
            } catch (const std::exception& e) {
                Fail({FileErr, e.what()});
                return;
            }
        }
        // Only an image that was saved is named, with its size.
        record_.data["image"] = out;
        // Counts the bytes read from the part, not the length of the formatted output.
        record_.data["bytes"] = image.size();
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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return "?";
}

// Fixed marks for a progress display, not measured progress. Programming and verifying share them:
// flash stands at 0.15, EEPROM at 0.75 and the user row at 0.9. A code not listed, an error
// included, gives 0.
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

// The StepRun lives only for this call, so its references to the arguments stay valid. Exceptions
// from the step's own work come back as a failed record.
DeviceRecord RunStep(const Step& step, const Device& device, std::optional<std::uint64_t> serial,
                     StepContext& context) {
    return StepRun(step, device, serial, context).Run();
}

// The session expands the same pattern beforehand to find clashing or unwritable names, so the
// result may depend only on the pattern and the device.
std::string ExpandPattern(std::string_view pattern, const Device& device) {
    std::string out(pattern);
    // Replaces every occurrence and searches on behind the inserted value, so a value that
    // contains its own key cannot loop forever. For channel 3, "a{channel}_{channel}.hex" becomes
    // "a3_3.hex".
    const auto replace = [&out](std::string_view key, const std::string& value) {
        for (std::size_t at = out.find(key); at != std::string::npos;
             at = out.find(key, at + value.size()))
            out.replace(at, key.size(), value);
    };
    // The channel goes first, so a "{channel}" inside a programmer's name would stay as it is.
    replace("{channel}", std::to_string(device.channel));
    replace("{programmer}", device.programmer);
    return out;
}

// An empty string means the place fits the part. The check is the line layer's own, so the session
// refuses a place by the same rule.
std::string SerialRangeProblem(const SerialInjection& where, const PartMemory& memory) {
    return line::SerialPlaceProblem(where, memory);
}

// An empty string means the range fits. The session asks this with the project's parameters before
// the run, and Readback asks again with those of the project that is really open. Otherwise the
// reason follows the request, as in "readback of 16 bytes of ... at 0x1F0: ...".
std::string ReadbackRangeProblem(SerialArea area, std::int64_t address, std::int64_t size,
                                 const PartMemory& memory) {
    const std::string problem = RangeProblem(memory, area, address, size);
    if (problem.empty())
        return {};
    return fmt::format("readback of {} bytes of {} at 0x{:X}: {}", size, AreaName(area), address,
                       problem);
}

}  // namespace tavox::cli

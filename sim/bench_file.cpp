// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/bench_file.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tavox::sim {
namespace {

using nlohmann::json;

// A mistake in the bench file, with where it is.
struct BenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The checks below end here. The throw abandons the whole read, so no half-checked config gets
// out, and ParseBench turns the message into its error text. `where` grows on the way down: a bad
// erase time in the first programmer is reported as "programmers[0].faults.erase: ...". Because it
// never returns, Timing can end with a call to it and no return value.
[[noreturn]] void Reject(const std::string& where, const std::string& what) {
    throw BenchError(where + ": " + what);
}

// The readers of JSON objects call this first. It rules out a non-object before they ask for keys,
// and it turns a misspelled key into an error where a default would otherwise stay in place
// unnoticed. A new key must also go into its reader's list, or a file that uses it is refused.
void OnlyKeys(const json& object, const std::string& where, std::set<std::string> allowed) {
    if (!object.is_object())
        Reject(where, "expected an object");
    for (const auto& [key, value] : object.items()) {
        if (!allowed.contains(key))
            Reject(where, "unknown key \"" + key + "\"");
    }
}

// An absent key and an explicit false give the same result. Where a missing key must leave the
// field's default alone, the caller tests for the key first, as ReadBoard does for "present".
// ReadFaults does not, so its flags become false when their keys are missing.
bool Flag(const json& object, const char* key, const std::string& where) {
    if (!object.contains(key))
        return false;
    const json& v = object.at(key);
    if (!v.is_boolean())
        Reject(where + "." + key, "expected true or false");
    return v.get<bool>();
}

// The parser stores a whole number without a minus sign as unsigned, so the type test turns away
// -1, 2.5 and "7" before the value is read. The bound is inclusive. Callers that store the result
// in a narrower type pass a `max` that fits it, and their casts depend on that.
std::uint64_t Number(const json& v, const std::string& where, std::uint64_t max) {
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max) {
        Reject(where, "expected a whole number from 0 to " + std::to_string(max));
    }
    return v.get<std::uint64_t>();
}

// A byte or a 32-bit value: a number, or hexadecimal digits in a string ("1E", "00C0FFEE").
std::uint64_t HexOrNumber(const json& v, const std::string& where, std::uint64_t max) {
    // The same digits differ between the two forms: the string "10" is 16, the number 10 is ten.
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        std::size_t used = 0;
        std::uint64_t value = 0;
        // stoull throws when it finds no digits or the value overflows. With `used` back at 0 the
        // length test below fails for a non-empty text, so both cases end in the same message as a
        // bad digit.
        try {
            value = std::stoull(s, &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        // `used` is how many characters stoull took: for "1G" it is 1 of 2, so the text is
        // refused. The empty text needs its own test, since 0 of 0 would match. "100" parses to
        // 256 and fails against a byte's maximum of 255.
        if (s.empty() || used != s.size() || s.size() > 8 || value > max) {
            Reject(where, "expected hexadecimal digits, at most " + std::to_string(max));
        }
        return value;
    }
    return Number(v, where, max);
}

// The length is part of the result's type, so a list of another length is refused, not padded or
// cut. Elements may mix both forms: [30, "95"] gives 0x1E, 0x95. An error names the list, not the
// element.
template <std::size_t N>
std::array<std::uint8_t, N> ByteList(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != N)
        Reject(where, "expected " + std::to_string(N) + " bytes");
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] = static_cast<std::uint8_t>(HexOrNumber(v[i], where, 0xFF));
    }
    return bytes;
}

std::string Text(const json& v, const std::string& where) {
    if (!v.is_string())
        Reject(where, "expected a text");
    return v.get<std::string>();
}

// The cap is one hour. Zero passes here, so a caller that cannot use it has to check for itself,
// as ReadBoard does for its stays.
std::chrono::milliseconds Ms(const json& v, const std::string& where) {
    return std::chrono::milliseconds(Number(v, where, 3'600'000));
}

// `late` is the delay that the word "late" stands for, which the caller picks for each answer. A
// number selects the same mode with its own delay, so even 0 gives Mode::Late and not the on-time
// value.
AnswerTiming Timing(const json& v, const std::string& where, std::chrono::milliseconds late) {
    if (v.is_number())
        return {AnswerTiming::Mode::Late, Ms(v, where)};
    // A value that is neither number nor text becomes an empty string, matches none of the words
    // and reaches the one error at the end.
    const std::string s = v.is_string() ? v.get<std::string>() : std::string();
    if (s == "late")
        return {AnswerTiming::Mode::Late, late};
    if (s == "never")
        return {AnswerTiming::Mode::Never, {}};
    if (s == "on_time")
        return {};
    Reject(where, "expected \"on_time\", \"late\", \"never\" or a delay in milliseconds");
}

std::filesystem::path PathOf(const json& v, const std::string& where,
                             const std::filesystem::path& base) {
    // Whether the path exists is not checked here. With an empty `base`, base / p is just p, so
    // the path then depends on the working directory.
    const std::filesystem::path p = Text(v, where);
    return p.is_absolute() ? p : base / p;
}

// Writes only the fields whose keys are present, so the others keep what the caller passed in.
// ReadTarget, ReadTiming and ReadBoard work the same way.
void ReadCard(const json& j, const std::string& where, const std::filesystem::path& base,
              CardConfig& card) {
    OnlyKeys(j, where, {"state", "folder", "demo_projects", "files"});
    // The test must come before the lookup: `j` is const, and the const operator[] of the JSON
    // library requires that the key exists.
    if (j.contains("state")) {
        const std::string s = Text(j["state"], where + ".state");
        if (s == "ready") {
            card.state = CardState::Ready;
        } else if (s == "missing") {
            card.state = CardState::Missing;
        } else if (s == "init_failed") {
            card.state = CardState::InitFailed;
        } else if (s == "reset_failed") {
            card.state = CardState::ResetFailed;
        } else if (s == "check_failed") {
            card.state = CardState::CheckFailed;
        } else {
            Reject(where + ".state",
                   "expected ready, missing, init_failed, reset_failed or check_failed");
        }
    }
    if (j.contains("folder"))
        card.folder = PathOf(j["folder"], where + ".folder", base);
    if (j.contains("demo_projects"))
        card.demoProjects = Flag(j, "demo_projects", where);
    if (j.contains("files")) {
        if (!j["files"].is_array())
            Reject(where + ".files", "expected a list of paths");
        // The paths are added in list order after those `card.files` already holds.
        for (const json& f : j["files"])
            card.files.push_back(PathOf(f, where + ".files", base));
    }
}

void ReadTarget(const json& j, const std::string& where, TargetConfig& t) {
    OnlyKeys(j, where,
             {"signature", "flash_size", "eeprom_size", "userrow_size", "state", "supply_mv",
              "fuses", "lock", "calibration"});
    if (j.contains("signature")) {
        // The signature is one 24-bit value with its first byte on top: "1E950F" becomes 0x1E,
        // 0x95, 0x0F. Each cast keeps the low 8 bits of the shifted value.
        const std::uint64_t s = HexOrNumber(j["signature"], where + ".signature", 0xFFFFFF);
        t.signature = std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(s >> 16),
                                                  static_cast<std::uint8_t>(s >> 8),
                                                  static_cast<std::uint8_t>(s)};
    }
    // 16 << 20 is 16777216 bytes, or 16 MiB, which fits the 32-bit size field.
    constexpr std::uint64_t kMaxMemory = 16u << 20;
    if (j.contains("flash_size")) {
        t.flashSize =
            static_cast<std::uint32_t>(Number(j["flash_size"], where + ".flash_size", kMaxMemory));
    }
    if (j.contains("eeprom_size")) {
        t.eepromSize =
            static_cast<std::uint32_t>(Number(j["eeprom_size"], where + ".eeprom_size", 65536));
    }
    if (j.contains("userrow_size")) {
        t.userRowSize =
            static_cast<std::uint32_t>(Number(j["userrow_size"], where + ".userrow_size", 1020));
    }
    if (j.contains("state")) {
        const std::string s = Text(j["state"], where + ".state");
        if (s != "empty" && s != "programmed")
            Reject(where + ".state", "expected empty or programmed");
        // The check above leaves two possible words, so one comparison settles the flag.
        t.programmed = s == "programmed";
    }
    if (j.contains("supply_mv")) {
        // The file gives millivolts and the config holds steps of 10 mV: 3300 becomes 330, and so
        // does 3309, as the division drops the remainder. The largest input, 10230, gives 1023.
        t.supply10mV =
            static_cast<std::uint16_t>(Number(j["supply_mv"], where + ".supply_mv", 10230) / 10);
    }
    if (j.contains("fuses"))
        t.fuses = ByteList<6>(j["fuses"], where + ".fuses");
    if (j.contains("lock"))
        t.lockBits = static_cast<std::uint8_t>(HexOrNumber(j["lock"], where + ".lock", 0xFF));
    if (j.contains("calibration"))
        t.calibration = ByteList<4>(j["calibration"], where + ".calibration");
}

void ReadTiming(const json& j, const std::string& where, TimingConfig& t) {
    OnlyKeys(j, where,
             {"erase_ms", "flash_kib_ms", "verify_kib_ms", "flash_page_ms", "verify_page_ms",
              "eeprom_page_ms", "userrow_ms", "fuses_ms"});
    // A missing key leaves the time in `t` as it was, so a bench names just the times it changes.
    const auto take = [&](const char* key, std::chrono::milliseconds& into) {
        if (j.contains(key))
            into = Ms(j[key], where + "." + key);
    };
    // For the two page times an empty optional stays empty, which keeps "not given" apart from a
    // given 0.
    const auto takeOptional = [&](const char* key, std::optional<std::chrono::milliseconds>& into) {
        if (j.contains(key))
            into = Ms(j[key], where + "." + key);
    };
    take("erase_ms", t.erase);
    take("flash_kib_ms", t.flashKiB);
    take("verify_kib_ms", t.verifyKiB);
    takeOptional("flash_page_ms", t.flashPage);
    takeOptional("verify_page_ms", t.verifyPage);
    take("eeprom_page_ms", t.eepromPage);
    take("userrow_ms", t.userRow);
    take("fuses_ms", t.fuses);
}

std::uint8_t ByteOf(const json& v, const std::string& where) {
    return static_cast<std::uint8_t>(HexOrNumber(v, where, 0xFF));
}

void ReadFaults(const json& j, const std::string& where, FaultConfig& f) {
    OnlyKeys(j, where,
             {"short_ident",
              "no_supply",
              "wrong_signature",
              "protected",
              "not_empty",
              "verify_error",
              "limit_exceeded",
              "count_exhausted",
              "target_comm",
              "start_answer",
              "cycle_error",
              "low_voltage",
              "checksum_errors",
              "file_name_refused",
              "time_stamp_refused",
              "param_record",
              "start",
              "erase",
              "block",
              "unplug_after_ms",
              "unplug_after_packets"});
    f.shortIdent = Flag(j, "short_ident", where);
    f.noSupply = Flag(j, "no_supply", where);
    f.wrongSignature = Flag(j, "wrong_signature", where);
    f.protectedChip = Flag(j, "protected", where);
    f.notEmpty = Flag(j, "not_empty", where);
    f.verifyError = Flag(j, "verify_error", where);
    f.limitExceeded = Flag(j, "limit_exceeded", where);
    f.countExhausted = Flag(j, "count_exhausted", where);
    f.lowVoltage = Flag(j, "low_voltage", where);
    f.checksumErrors = Flag(j, "checksum_errors", where);
    f.fileNameRefused = Flag(j, "file_name_refused", where);
    f.timeStampRefused = Flag(j, "time_stamp_refused", where);
    if (j.contains("target_comm")) {
        f.targetComm = ByteOf(j["target_comm"], where + ".target_comm");
        // ByteOf accepts any byte, so the narrower choice is checked after the store. The early
        // write does not matter, because Reject abandons the whole config.
        if (*f.targetComm != 7 && *f.targetComm != 8)
            Reject(where + ".target_comm", "expected 7 or 8");
    }
    if (j.contains("start_answer"))
        f.startAnswer = ByteOf(j["start_answer"], where + ".start_answer");
    if (j.contains("cycle_error")) {
        f.cycleError = ByteOf(j["cycle_error"], where + ".cycle_error");
        // These four announce a phase, after which a cycle goes on, so they cannot serve as its
        // error. Other bytes pass, 0 included. Written as text, "63" is 'c' and is refused.
        if (*f.cycleError == 'c' || *f.cycleError == 'F' || *f.cycleError == 'E' ||
            *f.cycleError == 'U') {
            Reject(where + ".cycle_error", "expected a status byte that ends a cycle");
        }
    }
    if (j.contains("param_record")) {
        const std::string s = Text(j["param_record"], where + ".param_record");
        if (s == "refused") {
            f.paramRecord = FaultConfig::RecordFault::Refused;
        } else if (s == "short") {
            f.paramRecord = FaultConfig::RecordFault::Short;
        } else {
            Reject(where + ".param_record", "expected refused or short");
        }
    }
    // "late" is just past the wait of the host for that answer.
    if (j.contains("start"))
        f.start = Timing(j["start"], where + ".start", std::chrono::milliseconds{3500});
    if (j.contains("erase"))
        f.erase = Timing(j["erase"], where + ".erase", std::chrono::milliseconds{2500});
    if (j.contains("block"))
        f.block = Timing(j["block"], where + ".block", std::chrono::milliseconds{2500});
    if (j.contains("unplug_after_ms"))
        f.unplugAfter = Ms(j["unplug_after_ms"], where + ".unplug_after_ms");
    if (j.contains("unplug_after_packets")) {
        f.unplugAfterPackets = static_cast<std::uint32_t>(
            Number(j["unplug_after_packets"], where + ".unplug_after_packets", 0xFFFFFFFF));
    }
}

// Equal ends are allowed and give a fixed time, such as [500, 500]. A reversed pair must not get
// through, because SwapTimes::Draw turns high minus low into an unsigned span.
BoardConfig::Range RangeOf(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2)
        Reject(where, "expected [shortest, longest] in milliseconds");
    const BoardConfig::Range range{Ms(v[0], where), Ms(v[1], where)};
    if (range.high < range.low)
        Reject(where, "the longest time comes before the shortest");
    return range;
}

void ReadBoard(const json& j, const std::string& where, BoardConfig& b) {
    OnlyKeys(j, where, {"present", "present_ms", "absent_ms", "seed", "toggle_at_ms"});
    if (j.contains("present"))
        b.present = Flag(j, "present", where);
    if (j.contains("present_ms"))
        b.presentFor = RangeOf(j["present_ms"], where + ".present_ms");
    if (j.contains("absent_ms"))
        b.absentFor = RangeOf(j["absent_ms"], where + ".absent_ms");
    // This runs after both keys have been read, so their order in the file does not matter. It
    // also lets the next check read `absentFor` after testing `presentFor` alone.
    if (b.presentFor.has_value() != b.absentFor.has_value())
        Reject(where, "present_ms and absent_ms go together");
    // A zero stay would swap boards without end at one instant.
    if (b.presentFor && (b.presentFor->low.count() == 0 || b.absentFor->low.count() == 0))
        Reject(where, "a board stays in, and a socket empty, at least 1 ms");
    if (j.contains("seed"))
        b.seed = static_cast<std::uint32_t>(Number(j["seed"], where + ".seed", 0xFFFFFFFF));
    if (j.contains("toggle_at_ms")) {
        const json& list = j["toggle_at_ms"];
        if (!list.is_array())
            Reject(where + ".toggle_at_ms", "expected a list of times in milliseconds");
        for (const json& t : list) {
            const auto at = Ms(t, where + ".toggle_at_ms");
            // The times must rise strictly: 100 after 100 is refused, since two toggles at one
            // instant would cancel out. The first time has nothing to compare with and may be 0.
            if (!b.toggleAt.empty() && at <= b.toggleAt.back())
                Reject(where + ".toggle_at_ms", "times must rise");
            b.toggleAt.push_back(at);
        }
    }
}

ProgrammerConfig ReadProgrammer(const json& j, const std::string& where,
                                const std::filesystem::path& base, int index) {
    OnlyKeys(j, where,
             {"serial", "product", "firmware", "firmware_version", "card", "target", "timing",
              "faults", "latency_ms", "plug_in_at_ms", "unplug_at_ms", "board"});
    ProgrammerConfig c;
    // The place in the list does double duty: it seeds the default serial below, and SwapTimes
    // mixes it into the seed of the random swaps.
    c.position = index;
    c.serial =
        j.contains("serial")
            ? static_cast<std::uint32_t>(HexOrNumber(j["serial"], where + ".serial", 0xFFFFFFFF))
            : DefaultSerial(index);
    if (j.contains("product")) {
        c.product = Text(j["product"], where + ".product");
        // size() counts bytes, so a character that takes two bytes in UTF-8 counts twice.
        if (c.product.size() > 26)
            Reject(where + ".product", "at most 26 characters");
    }
    if (j.contains("firmware")) {
        const std::string s = Text(j["firmware"], where + ".firmware");
        if (s != "ok" && s != "lost")
            Reject(where + ".firmware", "expected ok or lost");
        c.firmwareLost = s == "lost";
    }
    if (j.contains("firmware_version")) {
        const std::string v = Text(j["firmware_version"], where + ".firmware_version");
        unsigned major = 0, minor = 0;
        char dot = 0;
        // Reads a number, one character and a number: "1.29" gives 1, '.' and 29. The eof test
        // refuses text after that, as in "1.29 beta", where reading stops at the space. The bounds
        // of 255 let both parts fit their byte fields.
        std::istringstream in(v);
        if (!(in >> major >> dot >> minor) || dot != '.' || major > 255 || minor > 255 ||
            !in.eof()) {
            Reject(where + ".firmware_version", "expected MAJOR.MINOR");
        }
        c.firmwareMajor = static_cast<std::uint8_t>(major);
        c.firmwareMinor = static_cast<std::uint8_t>(minor);
    }
    // Each section is optional and extends `where` with its own name. The card is the one section
    // with paths in it, so it alone needs `base`.
    if (j.contains("card"))
        ReadCard(j["card"], where + ".card", base, c.card);
    if (j.contains("target"))
        ReadTarget(j["target"], where + ".target", c.target);
    if (j.contains("timing"))
        ReadTiming(j["timing"], where + ".timing", c.timing);
    if (j.contains("faults"))
        ReadFaults(j["faults"], where + ".faults", c.faults);
    if (j.contains("latency_ms"))
        c.latency = Ms(j["latency_ms"], where + ".latency_ms");
    if (j.contains("plug_in_at_ms"))
        c.plugInAt = Ms(j["plug_in_at_ms"], where + ".plug_in_at_ms");
    if (j.contains("unplug_at_ms"))
        c.unplugAt = Ms(j["unplug_at_ms"], where + ".unplug_at_ms");
    // Compared only when both times are given; equal times are refused as well.
    if (c.plugInAt && c.unplugAt && *c.unplugAt <= *c.plugInAt)
        Reject(where + ".unplug_at_ms", "must come after plug_in_at_ms");
    if (j.contains("board"))
        ReadBoard(j["board"], where + ".board", c.board);
    return c;
}

}  // namespace

// Serials count up from a fixed base, so programmers that name none differ from each other: index
// 0 gives 0x5A170001, index 1 gives 0x5A170002.
std::uint32_t DefaultSerial(int index) {
    return 0x5A170001u + static_cast<std::uint32_t>(index);
}

// The exceptions of the parser and of Reject stop here and become text in `error`; others, such as
// a failed allocation, pass through. `error` is not touched on success, so a caller must go by the
// returned optional.
std::optional<Bench> ParseBench(const std::string& text, const std::filesystem::path& base,
                                std::string& error) {
    try {
        const json root = json::parse(text);
        OnlyKeys(root, "bench", {"latency_ms", "programmers"});
        Bench bench;
        // Stored on the bench and not copied into the programmers here, so one without its own
        // latency can still be told apart.
        if (root.contains("latency_ms"))
            bench.latency = Ms(root["latency_ms"], "latency_ms");
        // This key is required, unlike the others, but its list may be empty.
        if (!root.contains("programmers") || !root["programmers"].is_array()) {
            Reject("programmers", "expected a list of programmers");
        }
        const json& list = root["programmers"];
        if (list.size() > 16)
            Reject("programmers", "at most 16 programmers");
        for (std::size_t i = 0; i < list.size(); ++i) {
            bench.programmers.push_back(ReadProgrammer(
                list[i], "programmers[" + std::to_string(i) + "]", base, static_cast<int>(i)));
        }
        return bench;
    } catch (const json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
    } catch (const BenchError& e) {
        error = e.what();
    }
    return std::nullopt;
}

std::optional<Bench> ReadBench(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    // An empty file gives an empty text, which the parser refuses, so it is reported as invalid
    // JSON and not as unreadable.
    std::ostringstream text;
    text << in.rdbuf();
    return ParseBench(text.str(), path.parent_path(), error);
}

}  // namespace tavox::sim

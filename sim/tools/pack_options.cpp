// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pack_options.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "hex_image.h"
#include "sim/cpu_table.h"
#include "sim/dos_time.h"

namespace tavox::sim {
namespace {

// Turns the textual packing options into a project and reports the first problem as text. Small
// parsers each turn one string into an optional value or a flag, and FillParams runs them in turn
// and stores what they return in the project's parameters. BuildProject then loads the HEX images
// and compares the output extension with the result. The parameters have to be filled first, since
// both the user row check and the extension check read them.
constexpr std::size_t kMaxFlash = 8u << 20;
// Both limits cap the highest address a file may reach, 8 MiB for Flash and 64 KiB for EEPROM, not
// the number of bytes it sets.
constexpr std::size_t kMaxEeprom = 64u << 10;

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a signed char holds for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::uint32_t> Hex(const std::string& s, std::size_t digits) {
    // On its own strtoul would also take blanks, a sign or a 0x prefix and stop silently at a bad
    // character, so the characters are tested first. The callers allow 2 or 6 digits, which fit 32
    // bits.
    if (s.empty() || s.size() > digits ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
}

std::optional<std::int32_t> ParseClock(const std::string& text) {
    const std::string s = Lower(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // What strtod did not take is the unit: "7.3728MHz" leaves "mhz" and gives 7372800. A blank
    // before the unit stays in it and makes it unknown.
    const std::string unit = end;
    double factor = 0;
    if (unit.empty() || unit == "hz") {
        factor = 1;
    } else if (unit == "khz") {
        factor = 1e3;
    } else if (unit == "mhz") {
        factor = 1e6;
    }
    // Rounding keeps the cast below from dropping a hertz when the product lands just under a
    // whole number.
    const double hz = std::round(value * factor);
    // An unmoved `end` means no number was read, as with "MHz" alone, and a factor of 0 marks an
    // unknown unit. The upper bound is the largest int32_t.
    if (end == s.c_str() || factor == 0 || hz < 0 || hz > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(hz);
}

// "target" or "VOLTS:MA" with MA 30 or 100.
std::optional<std::uint16_t> ParseSupply(const std::string& text) {
    // The result packs two fields: hundredths of a volt in bits 0 to 9, and above them 1 for 30 mA
    // or 2 for 100 mA. So "3.3:30" gives 1024 + 330 = 1354, while 0 stands for "target".
    if (Lower(text) == "target")
        return 0;
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double volts = std::strtod(text.c_str(), &end);
    const std::string ma = text.substr(colon + 1);
    // The number has to end right at the colon, so "3.3V:30" is refused. 10.23 V becomes 1023, the
    // largest value ten bits hold; more would spill into the current field.
    if (end != text.c_str() + colon || volts <= 0 || volts > 10.23)
        return std::nullopt;
    const auto tens = static_cast<std::uint16_t>(std::lround(volts * 100));
    if (ma == "30")
        return static_cast<std::uint16_t>((1u << 10) | tens);
    if (ma == "100")
        return static_cast<std::uint16_t>((2u << 10) | tens);
    return std::nullopt;
}

std::optional<Encryption> ParseEncryption(const std::string& text) {
    const std::string s = Lower(text);
    if (s == "none")
        return Encryption::None;
    if (s == "aes")
        return Encryption::Aes;
    if (s == "aes-pwd")
        return Encryption::AesPwd;
    if (s == "aes-pwd-qnt")
        return Encryption::AesPwdQnt;
    return std::nullopt;
}

std::optional<Interface> ParseInterface(const std::string& text) {
    const std::string s = Lower(text);
    if (s == "spi")
        return Interface::Spi;
    if (s == "jtag")
        return Interface::Jtag;
    if (s == "pdi")
        return Interface::Pdi;
    if (s == "tpi")
        return Interface::Tpi;
    return std::nullopt;
}

// "F=FF,H=DA": the fuse bytes by the letters the programmer reads them with.
bool ParseFuses(const std::string& text, ProjectParams& p) {
    static constexpr char kLetters[kFuseCount] = {'F', 'H', 'E', 'I', 'J', 'K'};
    std::size_t at = 0;
    // For "F=FF,H=DA" the first comma is at 4, so the next item starts at 5; there the search
    // fails, is clamped to the size 9, and `at` becomes 10, which ends the loop. An empty text
    // sets nothing and succeeds.
    while (at < text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        at = comma + 1;
        if (item.size() < 3 || item[1] != '=')
            return false;
        const char* letter = std::find(std::begin(kLetters), std::end(kLetters),
                                       static_cast<char>(std::toupper(item[0])));
        const std::optional<std::uint32_t> value = Hex(item.substr(2), 2);
        // The letter is tested before it becomes an index, because an unknown one leaves the
        // pointer at the end of the array.
        if (letter == std::end(kLetters) || !value)
            return false;
        const auto n = static_cast<std::size_t>(letter - std::begin(kLetters));
        p.fuses[n] = static_cast<std::uint8_t>(*value);
        // The mask bit tells a fuse given as 00 from one that was not given. H sets bit 1, and a
        // repeated letter keeps its last value.
        p.fuseMask = static_cast<std::uint8_t>(p.fuseMask | (1u << n));
    }
    return true;
}

// Returns false so that a caller can store the reason and leave in one statement.
bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// Stops at the first bad option with the earlier ones already stored in `p`; BuildProject drops
// the half-filled project in that case.
bool FillParams(const PackOptions& o, ProjectParams& p, std::string& error) {
    if (o.name.empty() || o.name.size() > kProjectNameMax) {
        return Fail(error, "the project name must have 1 to 14 characters");
    }
    if (o.cpu.empty() || o.cpu.size() > kCpuNameMax) {
        return Fail(error, "the CPU name must have 1 to 18 characters");
    }
    p.name = o.name;
    p.cpu = o.cpu;
    const std::optional<CpuInfo> cpu = FindCpu(o.cpu);
    // The table values go in first so that an explicit signature can replace the table's one while
    // the page size stays. A CPU missing from the table keeps the initial page size and needs the
    // signature option.
    if (cpu) {
        p.signature = cpu->signature;
        p.flashPageSize = cpu->flashPageSize;
    }
    if (!o.signature.empty()) {
        // Hex also takes fewer digits, so the length is tested here. "1E950F" is then split, high
        // byte first, into 1E, 95 and 0F.
        const std::optional<std::uint32_t> s =
            o.signature.size() == 6 ? Hex(o.signature, 6) : std::nullopt;
        if (!s)
            return Fail(error, "--signature takes six hexadecimal digits, such as 1E950F");
        p.signature = {static_cast<std::uint8_t>(*s >> 16), static_cast<std::uint8_t>(*s >> 8),
                       static_cast<std::uint8_t>(*s)};
    } else if (!cpu) {
        return Fail(error, "unknown CPU " + o.cpu + ": give its --signature");
    }
    const std::optional<std::int32_t> clock = ParseClock(o.clock);
    if (!clock)
        return Fail(error, "--clock takes a frequency such as 16000000, 16MHz or 32768Hz");
    p.clockHz = *clock;
    const std::optional<Interface> iface = ParseInterface(o.interface);
    if (!iface)
        return Fail(error, "--interface is spi, jtag, pdi or tpi");
    p.iface = *iface;
    const std::optional<std::uint16_t> supply = ParseSupply(o.supply);
    if (!supply)
        return Fail(error, "--supply is target, or VOLTS:30 or VOLTS:100 (such as 3.3:30)");
    p.supply = *supply;
    const std::optional<Encryption> encryption = ParseEncryption(o.encryption);
    if (!encryption)
        return Fail(error, "--encryption is none, aes, aes-pwd or aes-pwd-qnt");
    p.encryption = *encryption;
    p.autoRelease = o.autoRelease;
    p.deviceLimit = o.deviceLimit;
    if (!ParseFuses(o.fuses, p)) {
        return Fail(
            error,
            "--fuses takes LETTER=HEX pairs with the letters F H E I J K, such as F=FF,H=DA");
    }
    if (!o.lockBits.empty()) {
        const std::optional<std::uint32_t> lock = Hex(o.lockBits, 2);
        if (!lock)
            return Fail(error, "--lock takes two hexadecimal digits");
        p.lockBits = static_cast<std::uint8_t>(*lock);
    }
    const std::optional<CivilTime> created =
        o.created.empty() ? LocalTime(std::chrono::system_clock::now()) : ParseCivilTime(o.created);
    // DOS dates count their years from 1980, so an earlier year cannot be expressed.
    if (!created || created->year < 1980) {
        return Fail(error,
                    "--created takes a date from 1980 on: YYYY-MM-DD or YYYY-MM-DD HH:MM:SS");
    }
    p.created = ToDosDateTime(*created);
    return true;
}

}  // namespace

bool ExtensionFits(const std::filesystem::path& output, bool encrypted) {
    const std::string ext = Lower(output.extension().string());
    // With position 0, rfind matches only at the start, so any ending may follow ".en"; a plain
    // project needs the whole extension to match.
    return encrypted ? ext.rfind(".en", 0) == 0 : (ext == ".pack" || ext == ".pac");
}

std::optional<Project> BuildProject(const PackOptions& options, std::string& error) {
    Project project;
    if (!FillParams(options, project.params, error))
        return std::nullopt;
    // Relies on the interface that FillParams has just parsed, and refuses the combination before
    // any HEX file is read.
    if (options.userRowHex && project.params.iface != Interface::Pdi) {
        error = "a user row is programmed over PDI only: add --interface pdi";
        return std::nullopt;
    }
    std::optional<Bytes> flash = ReadIntelHex(options.flashHex, kMaxFlash, error);
    if (!flash)
        return std::nullopt;
    project.flash = std::move(*flash);
    if (options.eepromHex) {
        std::optional<Bytes> eeprom = ReadIntelHex(*options.eepromHex, kMaxEeprom, error);
        if (!eeprom)
            return std::nullopt;
        project.eeprom = std::move(*eeprom);
    }
    if (options.userRowHex) {
        std::optional<Bytes> row = ReadIntelHex(*options.userRowHex, kUserRowMax, error);
        if (!row)
            return std::nullopt;
        project.userRow = std::move(*row);
    }
    // The filled project rather than the option text decides which extension fits, and a mismatch
    // discards the images already loaded.
    if (!ExtensionFits(options.output, project.Encrypted())) {
        error = project.Encrypted() ? "an encrypted project is written to a .enu file"
                                    : "a plain project is written to a .pack or .pac file";
        return std::nullopt;
    }
    return project;
}

}  // namespace tavox::sim

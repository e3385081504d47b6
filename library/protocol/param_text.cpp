// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "protocol/param_text.h"

#include <cstdio>
#include <string_view>

#include "protocol/dos_time.h"
#include "protocol/text_fields.h"

namespace tavox::protocol {
namespace {

// Offsets of the fields within the record.
constexpr std::size_t kProjectName = 2;
constexpr std::size_t kFileCreated = 17;
constexpr std::size_t kCpuName = 21;
constexpr std::size_t kCpuClock = 40;
constexpr std::size_t kUserRowSize = 44;
constexpr std::size_t kUserRowToProgram = 49;
constexpr std::size_t kFlashToProgram = 58;
constexpr std::size_t kEEpromToProgram = 59;
constexpr std::size_t kAutoRelease = 61;
constexpr std::size_t kEEpromSize = 66;
constexpr std::size_t kFlashSize = 70;
constexpr std::size_t kFileDownloaded = 164;
constexpr std::size_t kProgInterface = 188;
constexpr std::size_t kTargetSupply = 189;

// A short string's length byte may claim more than its field; the characters then run on into
// the next fields, as far as the record goes.
constexpr std::size_t kAnyLength = 255;

constexpr std::uint8_t kPdi = 2;
// Days from 1 January 1970 back to 30 December 1899, the origin of the download date.
constexpr std::int64_t kDownloadEpoch = -25569;

class RecordReader {
  public:
    explicit RecordReader(std::span<const std::uint8_t> record) : record_(record) {}

    std::uint8_t U8(std::size_t offset) const {
        return offset < record_.size() ? record_[offset] : 0;
    }
    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(U8(offset) | (U8(offset + 1) << 8));
    }
    std::int32_t I32(std::size_t offset) const {
        const std::uint32_t u = static_cast<std::uint32_t>(U16(offset)) |
                                (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
        return static_cast<std::int32_t>(u);
    }
    std::string Name(std::size_t offset) const {
        return ShortStringAt(record_, offset, kAnyLength);
    }

  private:
    std::span<const std::uint8_t> record_;
};

std::string Formatted(const char* format, const std::tm& tm) {
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

struct CivilDate {
    std::int64_t year;
    int month;  // 0 to 11, as std::tm counts them
    int day;
};

// The proleptic Gregorian date `days` after 1 January 1970, for any day count.
CivilDate DateOfDay(std::int64_t days) {
    days += 719468;  // from 1 March of year 0
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;  // months from March
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
    return {year, static_cast<int>(month) - 1, static_cast<int>(day)};
}

// "yyyy.mmm.dd" with the locale's short month name.
std::string DateText(std::int64_t year, int month, int day) {
    std::tm tm{};
    tm.tm_mon = month;
    char digits[48];
    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(year));
    char dayDigits[8];
    std::snprintf(dayDigits, sizeof dayDigits, "%02d", day);
    return std::string(digits) + "." + Formatted("%b", tm) + "." + dayDigits;
}

std::string DateTimeText(const std::tm& tm) {
    std::string text = DateText(std::int64_t{tm.tm_year} + 1900, tm.tm_mon, tm.tm_mday);
    if (tm.tm_hour != 0 || tm.tm_min != 0 || tm.tm_sec != 0)
        text += " " + Formatted("%X", tm);
    return text;
}

std::string DownloadDateText(std::int32_t hundredthDays) {
    const CivilDate date = DateOfDay(kDownloadEpoch + hundredthDays / 100);
    return DateText(date.year, date.month, date.day);
}

std::string ClockText(std::int32_t hertz) {
    const std::int64_t f = hertz > 0 ? hertz : 0;
    if (f < 1000000)
        return std::to_string(f) + " Hz";
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.15g", static_cast<double>(f) / 1e6);
    return std::string(digits) + " MHz";
}

std::string BytesOrNone(bool toProgram, std::int64_t size) {
    return toProgram ? std::to_string(size) + " bytes" : "none";
}

std::string ProgModeText(std::uint8_t mode) {
    constexpr const char* kModes[] = {"SPI", "JTAG", "PDI", "TPI"};
    return mode < 4 ? kModes[mode] : "unknown ";
}

std::string EncryptionText(std::uint8_t protection) {
    switch (protection) {
        case 0:
            return "none";
        case 7:
            return "AES+PWD+QNT";
        case 3:
            return "AES+PWD";
        default:
            return "AES";
    }
}

// Bits 0 to 9 the voltage in 10 mV, bits 10 to 15 who supplies the target.
std::string SupplyText(std::uint16_t supply) {
    const unsigned source = supply >> 10;
    if (source == 0)
        return "Target itself";
    char volts[32];
    std::snprintf(volts, sizeof volts, "%.2f", (supply & 0x3FF) / 100.0);
    return std::string("Tavo  ") + volts + "V " + (source == 1 ? " max 30mA" : " max 100mA");
}

// The project name's line: CR only while the line stays within 15 characters, LF only while
// within 16, so that a long name runs on into the next line.
std::string FirstLine(std::string name) {
    if (name.size() + 1 <= 15)
        name += '\r';
    if (name.size() + 1 <= 16)
        name += '\n';
    return name;
}

}  // namespace

std::string ParamText(std::span<const std::uint8_t> record, std::uint8_t protection,
                      const std::tm& now) {
    const RecordReader r(record);
    const std::tm created = DecodeDosDateTime(r.I32(kFileCreated)).value_or(now);
    const bool userRow = r.U8(kProgInterface) == kPdi && r.U8(kUserRowToProgram) != 0;
    const std::string lines[] = {
        DateTimeText(created),
        DownloadDateText(r.I32(kFileDownloaded)),
        r.Name(kCpuName),
        ClockText(r.I32(kCpuClock)),
        BytesOrNone(r.U8(kFlashToProgram) != 0, r.I32(kFlashSize)),
        BytesOrNone(r.U8(kEEpromToProgram) != 0, r.I32(kEEpromSize)),
        BytesOrNone(userRow, std::int64_t{r.U8(kUserRowSize)} * 4),
        r.U8(kAutoRelease) != 0 ? "yes" : "no",
        ProgModeText(r.U8(kProgInterface)),
        EncryptionText(protection),
        SupplyText(r.U16(kTargetSupply)),
    };
    std::string text = FirstLine(r.Name(kProjectName));
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

}  // namespace tavox::protocol

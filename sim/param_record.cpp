// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/param_record.h"

#include <algorithm>

namespace tavox::sim {
namespace {

// Field offsets of the record.
enum : std::size_t {
    // Flattens an open project and the facts about its card file into one fixed-size record.
    // BuildParamRecord starts from a zeroed buffer and writes the fields at the offsets below, so
    // bytes that belong to no field, such as 80 to 163, stay zero. The images themselves are not
    // copied: only their sizes and a present or absent byte go in.
    kVersionAt = 0,
    kNameAt = 2,
    kCreatedAt = 17,
    kCpuAt = 21,
    kClockAt = 40,
    kUserRowUnitsAt = 44,
    kSignatureAt = 45,
    kUserRowOnAt = 49,
    kFusesAt = 50,
    kLockAt = 56,
    kFuseMaskAt = 57,
    kFlashOnAt = 58,
    kEepromOnAt = 59,
    kProtectionAt = 60,
    kAutoReleaseAt = 61,
    kLimitAt = 62,
    kEepromSizeAt = 66,
    kFlashSizeAt = 70,
    kProgrammedAt = 74,
    kPageSizeAt = 78,
    kDownloadedAt = 164,
    kInterfaceAt = 188,
    kSupplyAt = 189,
};

}  // namespace

Bytes BuildParamRecord(const Project& project, const CardFileFacts& facts) {
    const ProjectParams& p = project.params;
    Bytes r(kParamRecordSize, 0);
    r[kVersionAt] = 1;
    // A short string takes its length byte plus the maximum: 2 + 1 + 14 ends at 17, where the
    // creation time starts.
    PutShortString(r, kNameAt, p.name, kProjectNameMax);
    Put32(r, kCreatedAt, p.created);
    PutShortString(r, kCpuAt, p.cpu, kCpuNameMax);
    Put32(r, kClockAt, static_cast<std::uint32_t>(p.clockHz));
    // Counted in units of 4 bytes, rounded up: 5 bytes give 2, and the largest row, 1020 bytes,
    // gives 255, which just fits the byte.
    r[kUserRowUnitsAt] = static_cast<std::uint8_t>((project.userRow.size() + 3) / 4);
    std::copy(p.signature.begin(), p.signature.end(), r.begin() + kSignatureAt);
    r[kUserRowOnAt] = project.userRow.empty() ? 0 : 1;
    std::copy(p.fuses.begin(), p.fuses.end(), r.begin() + kFusesAt);
    // A project without lock bits reports the unprogrammed value.
    r[kLockAt] = p.lockBits.value_or(0xFF);
    r[kFuseMaskAt] = p.fuseMask;
    r[kFlashOnAt] = project.flash.empty() ? 0 : 1;
    r[kEepromOnAt] = project.eeprom.empty() ? 0 : 1;
    r[kProtectionAt] = static_cast<std::uint8_t>(p.encryption);
    r[kAutoReleaseAt] = p.autoRelease ? 1 : 0;
    Put32(r, kLimitAt, p.deviceLimit);
    Put32(r, kEepromSizeAt, static_cast<std::uint32_t>(project.eeprom.size()));
    Put32(r, kFlashSizeAt, static_cast<std::uint32_t>(project.flash.size()));
    Put32(r, kProgrammedAt, facts.programmed);
    Put16(r, kPageSizeAt, p.flashPageSize);
    Put32(r, kDownloadedAt, static_cast<std::uint32_t>(facts.downloaded));
    r[kInterfaceAt] = static_cast<std::uint8_t>(p.iface);
    Put16(r, kSupplyAt, p.supply);
    return r;
}

}  // namespace tavox::sim

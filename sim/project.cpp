// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/project.h"

#include <algorithm>
#include <cstring>

namespace tavox::sim {
namespace {

// Converts a project to its card file and back. PackProject fills a fixed header, appends the
// three images, then stores the total size and a checksum. UnpackProject runs its checks from the
// outside in, first length, then header, checksum and image sizes, and only then copies fields, so
// a rejected file never yields a partial project. AnnouncedSize needs just the start of a file,
// which lets a caller learn the expected length before the rest is there. The offsets below are
// shared by both directions and must change together with the version.
constexpr char kMagic[8] = {'T', 'A', 'V', 'O', 'X', 'S', 'I', 'M'};
constexpr std::uint8_t kVersion = 1;

// Header offsets.
enum : std::size_t {
    kMagicAt = 0,
    kVersionAt = 8,
    kHeaderSizeAt = 9,
    kFileSizeAt = 12,
    kCrcAt = 16,
    // The checksum covers everything after its own field, so storing it does not alter what it
    // covers. The bytes before 20, magic, version and sizes, are outside it and are compared
    // directly.
    kCrcFrom = 20,
    kInterfaceAt = 20,
    kEncryptionAt = 21,
    kFlagsAt = 22,
    kFuseMaskAt = 23,
    kClockAt = 24,
    kSupplyAt = 28,
    kLimitAt = 32,
    kCreatedAt = 36,
    kSignatureAt = 40,
    kFusesAt = 43,
    kLockAt = 49,
    kPageSizeAt = 50,
    kFlashSizeAt = 52,
    kEepromSizeAt = 56,
    kUserRowSizeAt = 60,
    kNameAt = 64,
    kCpuAt = 79,
};

// kProgramLock keeps "no lock bits" apart from lock bits that happen to be 0xFF, since the lock
// byte is 0xFF in both cases.
enum Flags : std::uint8_t { kAutoRelease = 1, kProgramLock = 2 };

// Tolerates a null `error`, so callers need not test it.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr)
        *error = why;
    return false;
}

// Reads a length byte and that many characters. `ok` is only ever cleared, so one flag can collect
// the result of several calls. The caller must have checked that the whole field lies inside `b`.
std::string ReadShortString(std::span<const std::uint8_t> b, std::size_t at, std::size_t max,
                            bool& ok) {
    const std::size_t n = b[at];
    if (n > max) {
        ok = false;
        return {};
    }
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
}

// The levels build on each other, so values between them, such as 2 or 5, are refused before the
// cast to the enum.
bool ValidEncryption(std::uint8_t v) {
    return v == 0 || v == 1 || v == 3 || v == 7;
}

}  // namespace

// Works bit by bit, lowest bit first, without a table. The subtraction turns the low bit into a
// mask of all ones or all zeros, so the polynomial is applied only when a 1 is shifted out. Empty
// input gives 0, and the text "123456789" gives 0xCBF43926.
std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Bytes PackProject(const Project& project) {
    const ProjectParams& p = project.params;
    Bytes file(kProjectHeaderSize, 0);
    std::memcpy(file.data() + kMagicAt, kMagic, sizeof kMagic);
    file[kVersionAt] = kVersion;
    file[kHeaderSizeAt] = static_cast<std::uint8_t>(kProjectHeaderSize);
    file[kInterfaceAt] = static_cast<std::uint8_t>(p.iface);
    file[kEncryptionAt] = static_cast<std::uint8_t>(p.encryption);
    file[kFlagsAt] = static_cast<std::uint8_t>((p.autoRelease ? kAutoRelease : 0) |
                                               (p.lockBits ? kProgramLock : 0));
    file[kFuseMaskAt] = p.fuseMask;
    Put32(file, kClockAt, static_cast<std::uint32_t>(p.clockHz));
    Put16(file, kSupplyAt, p.supply);
    Put32(file, kLimitAt, p.deviceLimit);
    Put32(file, kCreatedAt, p.created);
    std::copy(p.signature.begin(), p.signature.end(), file.begin() + kSignatureAt);
    std::copy(p.fuses.begin(), p.fuses.end(), file.begin() + kFusesAt);
    file[kLockAt] = p.lockBits.value_or(0xFF);
    Put16(file, kPageSizeAt, p.flashPageSize);
    Put32(file, kFlashSizeAt, static_cast<std::uint32_t>(project.flash.size()));
    Put32(file, kEepromSizeAt, static_cast<std::uint32_t>(project.eeprom.size()));
    Put16(file, kUserRowSizeAt, static_cast<std::uint16_t>(project.userRow.size()));
    PutShortString(file, kNameAt, p.name, kProjectNameMax);
    PutShortString(file, kCpuAt, p.cpu, kCpuNameMax);
    file.insert(file.end(), project.flash.begin(), project.flash.end());
    file.insert(file.end(), project.eeprom.begin(), project.eeprom.end());
    file.insert(file.end(), project.userRow.begin(), project.userRow.end());
    // Size and checksum come last because both depend on the appended images.
    Put32(file, kFileSizeAt, static_cast<std::uint32_t>(file.size()));
    Put32(file, kCrcAt, Crc32(std::span(file).subspan(kCrcFrom)));
    return file;
}

// Needs 16 bytes, up to the end of the size field. The result is only the header's claim: neither
// its range nor the version or checksum is checked here.
std::optional<std::uint32_t> AnnouncedSize(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < kFileSizeAt + 4)
        return std::nullopt;
    if (std::memcmp(firstBytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    return Get32(firstBytes, kFileSizeAt);
}

std::optional<Project> UnpackProject(std::span<const std::uint8_t> file, std::string* error) {
    // This comes first because the header reads below use fixed offsets and rely on at least 128
    // bytes being there.
    if (file.size() < kProjectHeaderSize || file.size() > kProjectMaxSize) {
        Fail(error, "not a project file: wrong size");
        return std::nullopt;
    }
    if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        Fail(error, "not a project file: no TAVOXSIM header");
        return std::nullopt;
    }
    if (file[kVersionAt] != kVersion || file[kHeaderSizeAt] != kProjectHeaderSize) {
        Fail(error, "unknown project format version");
        return std::nullopt;
    }
    if (Get32(file, kFileSizeAt) != file.size()) {
        Fail(error, "project file size does not match its header");
        return std::nullopt;
    }
    if (Get32(file, kCrcAt) != Crc32(file.subspan(kCrcFrom))) {
        Fail(error, "project file checksum error");
        return std::nullopt;
    }
    // 64-bit sums cannot wrap. In 32 bits, a Flash size of 0xFFFFFF00 and an EEprom size of 0x100
    // would add up to 0 and pass for a file that is just a header.
    const std::uint64_t flashSize = Get32(file, kFlashSizeAt);
    const std::uint64_t eepromSize = Get32(file, kEepromSizeAt);
    const std::uint64_t userRowSize = Get16(file, kUserRowSizeAt);
    if (kProjectHeaderSize + flashSize + eepromSize + userRowSize != file.size() ||
        userRowSize > kUserRowMax) {
        Fail(error, "project images do not match the file size");
        return std::nullopt;
    }
    Project project;
    ProjectParams& p = project.params;
    bool ok = true;
    p.name = ReadShortString(file, kNameAt, kProjectNameMax, ok);
    p.cpu = ReadShortString(file, kCpuAt, kCpuNameMax, ok);
    if (!ok || file[kInterfaceAt] > 3 || !ValidEncryption(file[kEncryptionAt])) {
        Fail(error, "invalid project parameters");
        return std::nullopt;
    }
    p.iface = static_cast<Interface>(file[kInterfaceAt]);
    p.encryption = static_cast<Encryption>(file[kEncryptionAt]);
    p.autoRelease = (file[kFlagsAt] & kAutoRelease) != 0;
    // Without the flag the lock byte is ignored and lockBits stays empty.
    if ((file[kFlagsAt] & kProgramLock) != 0)
        p.lockBits = file[kLockAt];
    // Only six fuse bytes exist, so the two upper bits are dropped: 0xFF becomes 0x3F.
    p.fuseMask = static_cast<std::uint8_t>(file[kFuseMaskAt] & 0x3F);
    p.clockHz = static_cast<std::int32_t>(Get32(file, kClockAt));
    p.supply = Get16(file, kSupplyAt);
    p.deviceLimit = Get32(file, kLimitAt);
    p.created = Get32(file, kCreatedAt);
    std::copy_n(file.begin() + kSignatureAt, 3, p.signature.begin());
    std::copy_n(file.begin() + kFusesAt, kFuseCount, p.fuses.begin());
    p.flashPageSize = Get16(file, kPageSizeAt);
    // A page size of 0 is accepted and replaced by the default of ProjectParams.
    if (p.flashPageSize == 0)
        p.flashPageSize = 256;
    // The images follow in the order PackProject appended them. Their sizes were shown above to
    // add up to the file size, so the last one ends exactly at the end of the file.
    auto at = file.begin() + kProjectHeaderSize;
    project.flash.assign(at, at + static_cast<std::ptrdiff_t>(flashSize));
    at += static_cast<std::ptrdiff_t>(flashSize);
    project.eeprom.assign(at, at + static_cast<std::ptrdiff_t>(eepromSize));
    at += static_cast<std::ptrdiff_t>(eepromSize);
    project.userRow.assign(at, at + static_cast<std::ptrdiff_t>(userRowSize));
    return project;
}

}  // namespace tavox::sim

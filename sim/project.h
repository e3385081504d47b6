// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The virtual programmer's own project file: a fixed 128-byte header with the project's
// parameters, then the Flash, EEprom and user row images. sim/README.md documents the layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/bytes.h"

namespace tavox::sim {

enum class Interface : std::uint8_t { Spi = 0, Jtag = 1, Pdi = 2, Tpi = 3 };

// The protection byte the programmer reports: 0 none, 1 AES, 3 AES + password, 7 AES +
// password + quantity.
enum class Encryption : std::uint8_t { None = 0, Aes = 1, AesPwd = 3, AesPwdQnt = 7 };

inline constexpr std::size_t kProjectNameMax = 14;
inline constexpr std::size_t kCpuNameMax = 18;
inline constexpr std::size_t kUserRowMax = 4 * 255;
inline constexpr std::size_t kFuseCount = 6;

struct ProjectParams {
    std::string name;
    std::string cpu;
    std::array<std::uint8_t, 3> signature{};
    std::uint16_t flashPageSize = 256;
    std::int32_t clockHz = 0;
    Interface iface = Interface::Spi;
    // Bits 0 to 9 the voltage in 10 mV, bits 10 to 15 the source: 0 the target itself, 1 the
    // programmer up to 30 mA, 2 the programmer up to 100 mA.
    std::uint16_t supply = 0;
    bool autoRelease = false;
    Encryption encryption = Encryption::None;
    std::uint32_t deviceLimit = 0;  // 0: no limit
    std::uint32_t created = 0;      // DOS date-time
    std::uint8_t fuseMask = 0;      // bit n: fuse byte n is programmed
    std::array<std::uint8_t, kFuseCount> fuses{};
    std::optional<std::uint8_t> lockBits;
};

struct Project {
    ProjectParams params;
    Bytes flash;
    Bytes eeprom;
    Bytes userRow;

    bool Encrypted() const { return params.encryption != Encryption::None; }
};

inline constexpr std::size_t kProjectHeaderSize = 128;
inline constexpr std::size_t kProjectMaxSize = 16u << 20;

// The file, byte for byte.
Bytes PackProject(const Project& project);

// Reads a file; on failure nothing, with the reason in `error` when given. Every length and
// field is checked: a card file is whatever a host downloaded.
std::optional<Project> UnpackProject(std::span<const std::uint8_t> file,
                                     std::string* error = nullptr);

// The file size a header announces, once its first bytes are known; nothing when they are not
// a header of this format.
std::optional<std::uint32_t> AnnouncedSize(std::span<const std::uint8_t> firstBytes);

// CRC-32 (IEEE 802.3), as the header stores it.
std::uint32_t Crc32(std::span<const std::uint8_t> data);

}  // namespace tavox::sim

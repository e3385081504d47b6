// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the packing tool is asked for, checked and turned into a project.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/project.h"

namespace tavox::sim {

struct PackOptions {
    std::filesystem::path flashHex;
    std::optional<std::filesystem::path> eepromHex;
    std::optional<std::filesystem::path> userRowHex;
    std::string name;
    std::string cpu;
    std::string signature;  // hexadecimal, six digits; empty: from the CPU name
    std::string clock;      // "16000000", "16MHz", "7.3728MHz", "32768Hz", "8kHz"
    std::string interface = "spi";
    std::string supply =
        "target";  // "target" or "VOLTS:30" / "VOLTS:100" (mA the programmer gives)
    bool autoRelease = false;
    std::string encryption = "none";
    std::uint32_t deviceLimit = 0;
    std::string fuses;     // "F=FF,H=DA,E=FD"
    std::string lockBits;  // hexadecimal
    std::string created;   // "YYYY-MM-DD HH:MM:SS"; empty: now
    std::filesystem::path output;
};

// The project, or nothing with the reason in `error`.
std::optional<Project> BuildProject(const PackOptions& options, std::string& error);

// Whether the output file's extension suits the project: ".pack" or ".pac" for a plain
// project, one beginning ".en" for an encrypted one (any case).
bool ExtensionFits(const std::filesystem::path& output, bool encrypted);

}  // namespace tavox::sim

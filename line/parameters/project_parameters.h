// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A project's parameters (the text GetProjParams writes) read once into fields, with their
// captions and the part's memory sizes. Every host reads the parameters through this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parameters/part_memory.h"

namespace tavox::line {

// How many lines the parameter text has, and so how many fields.
inline constexpr std::size_t kParameterCount = 12;

// The caption of each field, in the order of the text's lines.
inline constexpr std::array<const char*, kParameterCount> kParameterCaptions = {
    "Project Name",        "File created",     "File downloaded",   "CPU Name",
    "CPU Clock",           "Flash to program", "EEprom to program", "UserRow to program",
    "Auto release target", "Prog Mode",        "Encryption",        "Target powered by"};

enum class ProgMode { SPI, JTAG, PDI, TPI };
enum class TargetSupply { Itself, Programmer };

struct ProjectParameters {
    // Each line as the text gives it (the library's 8-bit characters); empty when missing.
    std::string projectName;
    std::string fileCreated;
    std::string fileDownloaded;
    std::string cpuName;
    std::string cpuClock;
    std::string flashToProgram;
    std::string eepromToProgram;
    std::string userRowToProgram;
    std::string autoReleaseTarget;
    std::string progMode;
    std::string encryption;
    std::string targetPoweredBy;

    // Reads a parameter text. The text is a device's answer, so anything is taken: any length
    // and content, and never more is read than the text holds.
    //  - The text as the library writes it, twelve lines each ended by CR LF (the last one may
    //    lack its CR LF), gives the lines by position; an empty line is an empty field (a
    //    project without a name).
    //  - Any other text (lines missing or extra, lines broken by a lone CR or LF, as the
    //    library ends a project name of 15 characters, or by NUL) is read line by line: runs
    //    of CR, LF and NUL separate lines, empty lines are skipped, and the fields past the
    //    last line stay empty.
    static ProjectParameters Parse(std::string_view text);

    // The field under kParameterCaptions[index]; an empty text for an index past the last.
    const std::string& Field(std::size_t index) const;

    // The bytes the project programs into the area: 0 for "none", the count of "8192 bytes";
    // nothing when the line is neither.
    std::optional<std::int32_t> ProgramBytes(MemoryArea area) const;
    // The part's memory: the table's sizes of the CPU (or its family's largest), never smaller
    // than what the project itself programs.
    PartMemory Memory() const;
    // Encrypted unless the line says "none" (an unreadable line counts as encrypted).
    bool Encrypted() const;
    // "yes" or "no"; nothing for anything else.
    std::optional<bool> AutoRelease() const;
    // "SPI", "JTAG", "PDI" or "TPI"; nothing for anything else ("unknown ").
    std::optional<ProgMode> Mode() const;
    // "Target itself", or the programmer's supply ("Tavo  3.30V  max 30mA"); nothing when the
    // line is neither.
    std::optional<TargetSupply> Supply() const;
};

// The size in bytes that a parameter line such as "8192 bytes" gives; 0 for "none"; nothing
// for anything else (a negative count too).
std::optional<std::int32_t> ParameterBytes(std::string_view line);

}  // namespace tavox::line

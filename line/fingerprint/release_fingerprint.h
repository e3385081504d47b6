// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The identity of a release on a programmer's card: a SHA-256 over what the programmer gives of
// a project file, its parameters and, for a plain project, its data.
//
// The bytes hashed, in this order (every length a 32-bit unsigned big-endian count of the bytes
// that follow it):
//   1. the 16 bytes "TAVOX-RELEASE-1" and a NUL: the layout's name and version;
//   2. one byte: 'P' for a plain project, 'E' for an encrypted one;
//   3. ten parameter fields, each as its length and its bytes exactly as the parameter text
//      gives the line (without its line end): project name, file created, CPU name, CPU clock,
//      Flash, EEprom and user row to program, programming interface ("Prog Mode"), encryption
//      ("protection") and target supply. The download date and the automatic target release
//      are left out: the same file downloaded to two cards on two days is one release;
//   4. a plain project only: its Flash, EEprom and user row data in this order, each as its
//      length and its bytes, as UpFileBlockF, UpFileBlockE and UpFileBlockU read them from
//      address 0, as many bytes as the parameters say the project programs ("none": 0 bytes).
// An encrypted project's file cannot be read, so its fingerprint is its parameters alone, and
// it says so (`encrypted`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/watched_call.h"
#include "parameters/project_parameters.h"
#include "tavoxlink.hpp"

namespace tavox::line {

// Hexadecimal digits of the fingerprint as it is shown short.
inline constexpr std::size_t kShortFingerprintDigits = 12;
// The most bytes of one area that a fingerprint reads: more than any part has (the largest
// XMega has 392 KiB of Flash), so a parameter text that claims more is refused, not read.
inline constexpr std::int32_t kMaxFingerprintAreaBytes = 1 << 20;

struct ReleaseFingerprint {
    std::string whole;       // 64 lower-case hexadecimal digits
    bool encrypted = false;  // of the parameters alone

    // The first 12 digits.
    std::string Short() const;
    // "3f2a9c01b7de", or "3f2a9c01b7de (encrypted: parameters only)".
    std::string Shown() const;
    bool operator==(const ReleaseFingerprint&) const = default;
};

// A project's data as its file holds it.
struct ProjectData {
    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> eeprom;
    std::vector<std::uint8_t> userRow;
};

// The bytes of the layout above; `data` is left out for an encrypted project.
std::vector<std::uint8_t> FingerprintedBytes(const ProjectParameters& parameters,
                                             const ProjectData& data);
// The SHA-256 of FingerprintedBytes.
ReleaseFingerprint FingerprintOf(const ProjectParameters& parameters, const ProjectData& data);

// The SHA-256 of a file on the PC, as 64 lower-case hexadecimal digits; nothing when it cannot
// be read (`error` says why).
std::optional<std::string> FileSha256(const std::string& path, std::string& error);

// A fingerprint read from a programmer, or why there is none.
struct FingerprintReading {
    std::optional<ReleaseFingerprint> fingerprint;
    tavoxlink::Result failure;  // the call that failed, when there is no fingerprint
};

// Reads the data of project file `file`, which must be open on the channel with the data it has
// on the card (no overwrite block since it was opened), and whose parameter text is
// `parameters`. Each area is read in blocks; a block that fails ends the reading.
FingerprintReading ReadOpenProjectFingerprint(int channel, const std::string& parameters,
                                              const CallWatch& watch = {});

// The fingerprint of `file`, whose parameter text is `parameters`: opened first unless
// `fileIsOpen` says it is open with its card data (whatever is open is closed first), then read
// as above and closed again (an open file cannot be deleted). An open that reports the target
// (power down, not empty, ...) still opens the file: only the reading decides. An encrypted
// project is neither opened nor read.
FingerprintReading ReadProjectFingerprint(int channel, const std::string& file,
                                          const std::string& parameters, bool fileIsOpen,
                                          const CallWatch& watch = {});
// The parameter text of `file` (GetProjParams), shown to `watch`.
tavoxlink::Result AskParameters(int channel, const std::string& file, const CallWatch& watch = {});
// As ReadProjectFingerprint, with the parameters asked for first.
FingerprintReading ReadReleaseFingerprint(int channel, const std::string& file,
                                          const CallWatch& watch = {});

// Whether `expected` (12 to 64 hexadecimal digits, any case) is this fingerprint or its start.
bool FingerprintMatches(const ReleaseFingerprint& fingerprint, std::string_view expected);
// Why `expected` cannot name a fingerprint, or empty when it can.
std::string ExpectedFingerprintProblem(std::string_view expected);

}  // namespace tavox::line

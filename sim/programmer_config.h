// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Everything a bench can say about one virtual programmer: identity, firmware, card, target
// chip, timing, link latency and the faults to inject.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavox::sim {

using Millis = std::chrono::milliseconds;

// The card states the programmer reports for (2, 'G').
enum class CardState : std::uint8_t {
    Ready = 0,
    Missing = 1,
    InitFailed = 2,
    ResetFailed = 3,
    CheckFailed = 4,
};

// When an answer the fault applies to arrives: on time, after a delay, or not at all.
struct AnswerTiming {
    enum class Mode { OnTime, Late, Never };
    Mode mode = Mode::OnTime;
    Millis delay{0};  // for Late
};

struct CardConfig {
    CardState state = CardState::Ready;
    // Card files live in this folder (read at start, written through); otherwise in memory.
    std::optional<std::filesystem::path> folder;
    bool demoProjects = true;
    // Project files put on the card at start, under their own file names.
    std::vector<std::filesystem::path> files;
};

struct TargetConfig {
    // The chip's signature; when absent the chip is always the part the open project names.
    std::optional<std::array<std::uint8_t, 3>> signature;
    // Memory sizes in bytes; unset, the sizes of the part the open project names.
    std::optional<std::uint32_t> flashSize;
    std::optional<std::uint32_t> eepromSize;
    std::optional<std::uint32_t> userRowSize;
    bool programmed = false;         // holds an earlier program instead of being empty
    std::uint16_t supply10mV = 330;  // what the target supplies itself
    std::array<std::uint8_t, 6> fuses{0x62, 0xD9, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t lockBits = 0xFF;
    std::array<std::uint8_t, 4> calibration{0x9A, 0x9B, 0x9C, 0x9D};
};

// How long the chip takes; the cycles send their status bytes at these paces. The defaults are
// the pace of a real programmer of these parts over ISP: about 1 s to write 8 KiB of Flash and
// 0.4 s to read it back for the verify, 4 ms to write an EEprom byte.
struct TimingConfig {
    Millis erase{50};
    // Flash write and read pace per KiB, used for pages of any size; a bench may fix the time
    // of one page instead.
    Millis flashKiB{125};
    Millis verifyKiB{50};
    std::optional<Millis> flashPage;
    std::optional<Millis> verifyPage;
    Millis eepromPage{128};  // one 32-byte EEprom page
    Millis userRow{20};
    Millis fuses{20};  // fuse bytes, and lock bits

    // The time to write (or only to read) one Flash page of `bytes` bytes.
    Millis FlashPage(std::size_t bytes) const { return flashPage.value_or(Pace(flashKiB, bytes)); }
    Millis VerifyPage(std::size_t bytes) const {
        return verifyPage.value_or(Pace(verifyKiB, bytes));
    }

  private:
    static Millis Pace(Millis perKiB, std::size_t bytes) {
        return Millis{(perKiB.count() * static_cast<long long>(bytes) + 512) / 1024};
    }
};

struct FaultConfig {
    bool shortIdent = false;      // the identification answer has 40 bytes
    bool noSupply = false;        // target without supply
    bool wrongSignature = false;  // the chip is another part than the project's
    bool protectedChip = false;   // the chip refuses every access, erase included
    bool notEmpty = false;        // erasing leaves the chip as it was
    bool verifyError = false;     // every verify of Flash finds a difference
    bool limitExceeded = false;   // the open project's device limit is used up
    bool countExhausted = false;  // the programmer's device count is used up
    // The programmer cannot reach the target: the target's condition reads as this byte (7 or
    // 8, communication error) wherever the programmer reports it.
    std::optional<std::uint8_t> targetComm;
    // Every cycle start is answered with this byte, and no cycle runs.
    std::optional<std::uint8_t> startAnswer;
    // Cycles stop with this status byte where their first page is done.
    std::optional<std::uint8_t> cycleError;
    bool lowVoltage = false;        // blocks written into the chip end with 1 (low voltage)
    bool checksumErrors = false;    // the checksum of every data block is wrong, both ways
    bool fileNameRefused = false;   // the name of the open file is not given
    bool timeStampRefused = false;  // the download's time stamp is refused
    // The parameter request fails: the record is refused, or shorter than announced.
    enum class RecordFault { None, Refused, Short };
    RecordFault paramRecord = RecordFault::None;
    AnswerTiming start;  // the start answer of a cycle
    AnswerTiming erase;  // the end answer of an erase
    AnswerTiming block;  // the file access answer of a block transfer
    // Unplugged this long after the programmer was first opened, or after this many packets.
    std::optional<Millis> unplugAfter;
    std::optional<std::uint32_t> unplugAfterPackets;
};

// The board in the programmer's socket and the operator who swaps it. Whether a board is in at
// the start; then either a fixed list of times (from the bench's start) at which the board goes
// out or in, or an operator who leaves each board in and each socket empty for a time drawn
// uniformly from the inclusive ranges, with a seeded generator.
struct BoardConfig {
    struct Range {
        Millis low;
        Millis high;
    };
    bool present = true;
    std::optional<Range> presentFor;
    std::optional<Range> absentFor;
    std::optional<std::uint32_t> seed;  // unset: the programmer's position
    std::vector<Millis> toggleAt;       // ascending; overrides the random play
    // An operator plays this board: the bench gives times or ranges.
    bool Played() const { return !toggleAt.empty() || (presentFor && absentFor); }
};

struct ProgrammerConfig {
    std::uint32_t serial = 0;
    std::string product = "Tavox Prog";
    bool firmwareLost = false;
    std::uint8_t firmwareMajor = 3;
    std::uint8_t firmwareMinor = 12;
    CardConfig card;
    TargetConfig target;
    TimingConfig timing;
    FaultConfig faults;
    std::optional<Millis> latency;  // per packet, each way; unset: the bench's or the default
    // Plugged in, or pulled, this long after the bench started (the library's first search); a
    // programmer that is plugged in later is not on the bus until then.
    std::optional<Millis> plugInAt;
    std::optional<Millis> unplugAt;
    BoardConfig board;
    int position = 0;  // device index in the bench
};

// The serial numbers of the ready programmers TAVOX_SIM=N gives.
std::uint32_t DefaultSerial(int index);

}  // namespace tavox::sim

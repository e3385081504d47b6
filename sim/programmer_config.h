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
    std::uint32_t flashSize = 256 * 1024;
    std::uint32_t eepromSize = 4096;
    std::uint32_t userRowSize = 512;
    bool programmed = false;         // holds an earlier program instead of being empty
    std::uint16_t supply10mV = 330;  // what the target supplies itself
    std::array<std::uint8_t, 6> fuses{0x62, 0xD9, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t lockBits = 0xFF;
    std::array<std::uint8_t, 4> calibration{0x9A, 0x9B, 0x9C, 0x9D};
};

// How long the chip takes; the cycles send their status bytes at these paces.
struct TimingConfig {
    Millis erase{10};
    Millis flashPage{5};
    Millis verifyPage{2};
    Millis eepromPage{4};
    Millis userRow{5};
    Millis fuses{5};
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
    AnswerTiming start;           // the start answer of a cycle
    AnswerTiming erase;           // the end answer of an erase
    AnswerTiming block;           // the file access answer of a block transfer
    // Unplugged this long after the programmer was first opened, or after this many packets.
    std::optional<Millis> unplugAfter;
    std::optional<std::uint32_t> unplugAfterPackets;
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
};

// The serial numbers of the ready programmers TAVOX_SIM=N gives.
std::uint32_t DefaultSerial(int index);

}  // namespace tavox::sim

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The programmer's firmware: it takes the host's packets one at a time and answers them,
// command by command, as the programmer does. Every handler is a coroutine that reads the
// command's packets in order; the firmware is driven entirely by OnPacket and by the clock.
//
// All members run under the programmer's lock.
#pragma once

#include <coroutine>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/bytes.h"
#include "sim/cycle.h"
#include "sim/programmer_state.h"
#include "sim/task.h"

namespace tavox::sim {

class Firmware {
  public:
    Firmware(ProgrammerState& state, Later later);
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    // Power-on: idle, no file open, no cycle running.
    void Boot();
    // One packet written by the host (its payload, without the length word).
    void OnPacket(Bytes payload);
    // The operator took the board out of the socket; a running cycle breaks off
    // (firmware_board.cpp).
    void BoardTakenOut();

  private:
    // --- waiting for the host ---
    struct PacketAwaiter {
        Firmware& fw;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { fw.waiting_ = h; }
        Bytes await_resume() { return fw.TakeIncoming().value_or(Bytes{}); }
    };
    struct TimedPacketAwaiter {
        Firmware& fw;
        std::chrono::milliseconds quiet;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        std::optional<Bytes> await_resume() { return fw.TakeIncoming(); }
    };
    PacketAwaiter NextPacket() { return {*this}; }
    // The next packet, or nothing when the host sends none for `quiet`.
    TimedPacketAwaiter NextPacketWithin(std::chrono::milliseconds quiet) { return {*this, quiet}; }
    std::optional<Bytes> TakeIncoming();
    void Resume();

    // The argument packets of a command.
    Task<std::optional<std::string>> ReceiveName();
    Task<std::optional<std::uint8_t>> ReceiveByte();
    Task<std::optional<std::uint16_t>> ReceiveWord();
    Task<std::optional<std::uint32_t>> ReceiveLong();

    void Answer(std::uint8_t b, std::chrono::milliseconds after = {});
    void AnswerPacket(std::span<const std::uint8_t> payload);
    // An answer subject to a late/never fault; false when it is never sent.
    bool AnswerTimed(std::uint8_t b, const AnswerTiming& timing,
                     std::chrono::milliseconds usualDelay = {});

    Task<> Main();
    Task<> Dispatch(std::uint8_t group, std::uint8_t letter);
    Task<> FileCommand(std::uint8_t sub);

    // --- identification and card (firmware.cpp) ---
    void Identify();
    void CardState();
    void CardCheck();
    bool CardReady() const { return state_.config.card.state == sim::CardState::Ready; }

    // --- card files (firmware_files.cpp) ---
    Task<> ListFiles();
    Task<> CheckFile();
    Task<> DeleteFile();
    Task<> OpenFileCommand();
    void FileState();
    void FileName();
    void CloseFile();
    void Protection();
    Task<> Parameters();

    // --- download (firmware_download.cpp) ---
    Task<> TimeStamp();
    Task<> Download();

    // --- cycles, erase, blank check (firmware_cycles.cpp) ---
    Task<> StartCycle(std::uint8_t sub);
    void Erase(std::uint8_t sub);
    void BlankCheck();
    std::uint8_t StartCondition(std::uint8_t sub) const;
    Cycle::Steps ProgrammingSteps(std::uint8_t sub);
    Cycle::Steps VerifySteps(std::uint8_t sub);
    // The open project's fuses and lock bits into the chip; false when it names none.
    bool WriteFuses();
    bool WriteLockBits();

    // --- block transfers (firmware_blocks.cpp) ---
    Task<> BlockTransfer();
    // The target's condition for a direct read or write of its memory: locked counts as
    // protected.
    std::uint8_t DirectAccessCondition() const;
    Task<> ProgramBlock();
    Task<> OverwriteBlock();
    Task<> WriteFileBlock(Area area);
    Task<> ReadFileBlock();
    Task<> ReadBackChip();
    Task<std::optional<Bytes>> ReceiveData(std::size_t count);
    // Block checksums, as the checksum fault leaves them.
    bool ChecksumMatches(std::span<const std::uint8_t> data, std::uint16_t sum) const;
    std::uint16_t ChecksumOf(std::span<const std::uint8_t> data) const;

    // --- target (firmware_target.cpp) ---
    Task<> ReadFuse();
    void Voltage();
    void ReleaseTarget();

    const Project* OpenProject() const { return state_.open ? &state_.open->project : nullptr; }
    void SaveOpenFile();

    ProgrammerState& state_;
    Later later_;
    Cycle cycle_;
    std::optional<Task<>> main_;
    std::coroutine_handle<> waiting_;
    std::optional<Bytes> incoming_;
    std::uint64_t waitId_ = 0;
    bool atCommand_ = true;  // waiting for the first packet of a command
    std::chrono::nanoseconds lastPacketAt_{0};
    std::uint16_t downloadTime_ = 0;  // time half of the last time stamp
    // The card file the host named last, for the protection query.
    std::optional<std::string> lastNamed_;
};

// A memory area from its letter ('f', 'e', 'u' or 'F', 'E', 'U').
std::optional<Area> AreaFromLetter(std::uint8_t letter);
Bytes& ProjectImage(Project& project, Area area);

}  // namespace tavox::sim

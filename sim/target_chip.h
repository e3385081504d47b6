// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The target chip in the programmer's socket: its memories, fuses, lock bits, calibration
// bytes, signature and supply, and the faults a bench gives it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/bytes.h"
#include "sim/programmer_config.h"
#include "sim/project.h"

namespace tavox::sim {

enum class Area { Flash, Eeprom, UserRow };

class TargetChip {
  public:
    TargetChip(const TargetConfig& config, const FaultConfig& faults);

    // What the chip answers when the programmer connects to it for a project: 0, or power
    // down, wrong signature or protected.
    std::uint8_t Condition(const Project& project) const;
    // The same without a project to compare the signature with.
    std::uint8_t Condition() const;
    // The supply voltage in 10 mV: the programmer's when the project has it supply the
    // target, else the target's own (0 while no board is in the socket).
    std::uint16_t Voltage(const Project* project) const;

    // A board in the socket. The operator puts a new board in for each one taken out.
    bool Present() const { return present_; }
    void TakeOut() { present_ = false; }
    // A new, empty board as the bench describes it, in the socket.
    void PutNewBoardIn();
    // What the programmer meets without a board: no supply when the target supplies itself;
    // when the programmer supplies it, no answer from the target (communication error).
    std::uint8_t AbsentCondition(const Project* project) const;

    // The chip becomes the part the project names: its memories take the bench's sizes where
    // it gives them, else the part's (a part the table does not know gets the largest of its
    // programming interface's family). What the chip holds stays, up to the new sizes.
    void BecomePartOf(const ProjectParams& params);

    std::size_t Size(Area area) const { return Memory(area).size(); }
    bool Fits(Area area, std::uint64_t address, std::uint64_t count) const {
        return address + count <= Size(area);
    }
    // Bytes from `address`; beyond the end the chip reads as erased (0xFF).
    Bytes Read(Area area, std::uint64_t address, std::size_t count) const;
    // Flash and user row cells can only be cleared by programming (an erase sets them); the
    // EEprom erases each byte as it writes it. Bytes beyond the end are dropped.
    void Write(Area area, std::uint64_t address, std::span<const std::uint8_t> data);
    // The user row is one page that is erased before it is written: a block written into it
    // replaces what was there (the rest of the row stays as it was).
    void RewriteUserRow(std::uint64_t address, std::span<const std::uint8_t> data);
    // True when the chip holds `data` at `address`.
    bool Holds(Area area, std::uint64_t address, std::span<const std::uint8_t> data) const;

    // Chip erase: Flash, EEprom and lock bits. False when the chip cannot be erased.
    bool Erase();
    bool EraseUserRow();
    bool Blank() const;
    bool FlashBlank() const;
    // Lock bits set against reading and writing the memories.
    bool Locked() const { return (lockBits_ & 0x03) != 0x03; }

    std::uint8_t& Fuse(std::size_t n) { return fuses_[n]; }
    std::uint8_t& LockBits() { return lockBits_; }
    std::uint8_t Calibration(std::size_t n) const { return calibration_[n]; }

  private:
    const Bytes& Memory(Area area) const;
    Bytes& Memory(Area area);

    TargetConfig config_;
    FaultConfig faults_;
    Bytes flash_, eeprom_, userRow_;
    std::array<std::uint8_t, 6> fuses_;
    std::uint8_t lockBits_;
    std::array<std::uint8_t, 4> calibration_;
    bool present_;
};

// Condition byte: the programmer cannot reach the target.
inline constexpr std::uint8_t kNoTargetAnswer = 8;

}  // namespace tavox::sim

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/target_chip.h"

#include <algorithm>

#include "sim/cpu_table.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// Simulates the target as three byte arrays plus fuse, lock and calibration bytes, and consults
// the bench's faults whenever a question is asked of it. Memory picks the array for an area, and
// Read, Write and Holds work through it. Programming only clears bits in Flash and user row, so
// new data lands unchanged only after Erase or EraseUserRow has set the cells to 0xFF.
// BecomePartOf fits the arrays to a project's part. The class has no lock of its own, so its owner
// must serialise the calls.
constexpr std::uint32_t KiB = 1024;
// What no part has more of; the chip's memories before a project names its part.
constexpr MemorySizes kLargestPart{392 * KiB, 4 * KiB, 512};

// A part by its name, else the largest of its family: XMega over PDI, the reduced-core tinies
// over TPI, the classic AVRs over SPI and JTAG.
MemorySizes MemoryOfPart(const ProjectParams& params) {
    // The interface matters only when the table does not know the name.
    if (const std::optional<CpuInfo> cpu = FindCpu(params.cpu))
        return cpu->memory;
    switch (params.iface) {
        case Interface::Pdi:
            break;
        case Interface::Tpi:
            return {4 * KiB, 0, 0};
        case Interface::Spi:
        case Interface::Jtag:
            return {256 * KiB, 4 * KiB, 0};
    }
    return kLargestPart;
}

// A chip that was programmed before it came to this programmer: some code, some data.
void FillWithEarlierProgram(Bytes& memory, std::size_t used, std::uint8_t seed) {
    // The clamp matters for small parts: an EEprom of fewer than 64 bytes is filled to its end and
    // no further.
    for (std::size_t i = 0; i < std::min(used, memory.size()); ++i) {
        // The cast keeps the low eight bits: seed 0x0C gives 0x0C, 0x19, 0x26 and so on, repeating
        // after 256 bytes.
        memory[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
}

// The project's supply word is split in two: if one of the top six bits is set the programmer
// feeds the target, and the low ten bits are the voltage. 0x054A has bit 0x0400 set and 0x14A
// left, which is 330, or 3.30 V.
constexpr std::uint16_t kSourceMask = 0xFC00;
constexpr std::uint16_t kVoltageMask = 0x03FF;

}  // namespace

TargetChip::TargetChip(const TargetConfig& config, const FaultConfig& faults)
    : config_(config),
      faults_(faults),
      flash_(config.flashSize.value_or(kLargestPart.flash), 0xFF),
      eeprom_(config.eepromSize.value_or(kLargestPart.eeprom), 0xFF),
      userRow_(config.userRowSize.value_or(kLargestPart.userRow), 0xFF),
      fuses_(config.fuses),
      lockBits_(config.lockBits),
      calibration_(config.calibration),
      present_(true) {
    if (config.programmed) {
        FillWithEarlierProgram(flash_, 4096, 0x0C);
        FillWithEarlierProgram(eeprom_, 64, 0x41);
    }
}

void TargetChip::PutNewBoardIn() {
    // The new board carries the same part.
    const std::array sizes{flash_.size(), eeprom_.size(), userRow_.size()};
    *this = TargetChip(config_, faults_);
    // The assignment above went back to the bench's or the largest sizes, so the sizes saved
    // before it are restored here. Without this a 32 KiB part would come back with 392 KiB of
    // Flash.
    flash_.resize(sizes[0], 0xFF);
    eeprom_.resize(sizes[1], 0xFF);
    userRow_.resize(sizes[2], 0xFF);
    present_ = true;
}

// Shrinking cuts the tail off for good: going from 32 KiB to 4 KiB and back leaves 0xFF in the
// upper 28 KiB.
void TargetChip::BecomePartOf(const ProjectParams& params) {
    const MemorySizes part = MemoryOfPart(params);
    flash_.resize(config_.flashSize.value_or(part.flash), 0xFF);
    eeprom_.resize(config_.eepromSize.value_or(part.eeprom), 0xFF);
    userRow_.resize(config_.userRowSize.value_or(part.userRow), 0xFF);
}

std::uint8_t TargetChip::AbsentCondition(const Project* project) const {
    return Voltage(project) == 0 ? kPowerDown : kNoTargetAnswer;
}

// The first check that hits decides the answer, so the order is a ranking: a missing supply hides
// a communication fault, and a wrong signature hides protection.
std::uint8_t TargetChip::Condition(const Project& project) const {
    if (!present_)
        return AbsentCondition(&project);
    if (Voltage(&project) == 0)
        return kPowerDown;
    if (faults_.targetComm)
        return *faults_.targetComm;
    if (faults_.wrongSignature)
        return kWrongSignature;
    // A bench that gives no signature has a chip that matches whichever part the project names.
    if (config_.signature && *config_.signature != project.params.signature) {
        return kWrongSignature;
    }
    if (faults_.protectedChip)
        return kProtected;
    return kTargetOk;
}

std::uint8_t TargetChip::Condition() const {
    if (!present_)
        return AbsentCondition(nullptr);
    if (Voltage(nullptr) == 0)
        return kPowerDown;
    if (faults_.targetComm)
        return *faults_.targetComm;
    if (faults_.wrongSignature)
        return kWrongSignature;
    if (faults_.protectedChip)
        return kProtected;
    return kTargetOk;
}

std::uint16_t TargetChip::Voltage(const Project* project) const {
    if (faults_.noSupply)
        return 0;
    // Tested before present_, so a project that feeds the target has a voltage even with an empty
    // socket. AbsentCondition relies on this to tell no answer from power down.
    if (project != nullptr && (project->params.supply & kSourceMask) != 0) {
        return project->params.supply & kVoltageMask;
    }
    return present_ ? config_.supply10mV : 0;
}

const Bytes& TargetChip::Memory(Area area) const {
    switch (area) {
        case Area::Flash:
            return flash_;
        case Area::Eeprom:
            return eeprom_;
        case Area::UserRow:
            break;
    }
    return userRow_;
}

Bytes& TargetChip::Memory(Area area) {
    // Dropping const is legitimate because this overload is only reached on a non-const object,
    // and it keeps the choice of array in one place.
    return const_cast<Bytes&>(static_cast<const TargetChip*>(this)->Memory(area));
}

Bytes TargetChip::Read(Area area, std::uint64_t address, std::size_t count) const {
    const Bytes& memory = Memory(area);
    Bytes out(count, 0xFF);
    for (std::size_t i = 0; i < count; ++i) {
        // Checked for each byte, so a range may straddle the end: four bytes from address 510 of a
        // 512-byte row give two stored bytes and two of 0xFF.
        if (address + i < memory.size())
            out[i] = memory[address + i];
    }
    return out;
}

void TargetChip::Write(Area area, std::uint64_t address, std::span<const std::uint8_t> data) {
    Bytes& memory = Memory(area);
    for (std::size_t i = 0; i < data.size() && address + i < memory.size(); ++i) {
        std::uint8_t& cell = memory[address + i];
        // A Flash cell of 0xF0 written with 0x3C becomes 0x30, while an EEprom cell simply takes
        // 0x3C.
        cell = area == Area::Eeprom ? data[i] : static_cast<std::uint8_t>(cell & data[i]);
    }
}

void TargetChip::RewriteUserRow(std::uint64_t address, std::span<const std::uint8_t> data) {
    if (faults_.notEmpty || faults_.protectedChip) {
        Write(Area::UserRow, address, data);  // the erase does not take
        return;
    }
    for (std::size_t i = 0; i < data.size() && address + i < userRow_.size(); ++i)
        userRow_[address + i] = data[i];
}

bool TargetChip::Holds(Area area, std::uint64_t address, std::span<const std::uint8_t> data) const {
    if (faults_.verifyError && area == Area::Flash)
        return false;
    // Must come before the comparison, which would otherwise run past the array. Data reaching
    // beyond the end counts as not held, even if it is all 0xFF.
    if (!Fits(area, address, data.size()))
        return false;
    const Bytes& memory = Memory(area);
    return std::equal(data.begin(), data.end(),
                      memory.begin() + static_cast<std::ptrdiff_t>(address));
}

bool TargetChip::Erase() {
    // Refuses before anything is changed. A successful erase leaves user row and fuses alone.
    if (faults_.notEmpty || faults_.protectedChip)
        return false;
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
    lockBits_ = 0xFF;
    return true;
}

bool TargetChip::EraseUserRow() {
    if (faults_.notEmpty || faults_.protectedChip)
        return false;
    std::fill(userRow_.begin(), userRow_.end(), 0xFF);
    return true;
}

bool TargetChip::FlashBlank() const {
    return !faults_.notEmpty &&
           std::all_of(flash_.begin(), flash_.end(), [](std::uint8_t b) { return b == 0xFF; });
}

bool TargetChip::Blank() const {
    // A memory of size zero, such as the EEprom of a TPI part, counts as blank.
    return FlashBlank() &&
           std::all_of(eeprom_.begin(), eeprom_.end(), [](std::uint8_t b) { return b == 0xFF; });
}

}  // namespace tavox::sim

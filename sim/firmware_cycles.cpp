// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programming and verify cycles, erase and the blank check.
#include <algorithm>
#include <functional>
#include <memory>

#include "sim/firmware.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// Builds each programming or verify cycle as a list of timed steps and hands it to cycle_ once the
// start answer is out. StartCycle gets that answer from StartCondition, then calls
// ProgrammingSteps or VerifySteps; fuse and lock bit commands do their work directly instead. A
// step whose action returns nothing lets the cycle go on, while a returned byte is the status it
// ends with. The steps share one copy of the project, so page data does not depend on the open
// file. Erase and BlankCheck build no steps and answer directly.
constexpr std::size_t kEepromPageSize = 32;

bool IsVerify(FileRequest start) {
    return start == FileRequest::VerifyAll || start == FileRequest::VerifyFlash ||
           start == FileRequest::VerifyEeprom;
}
bool CountsDevice(FileRequest start) {
    return start == FileRequest::ProgramAll || start == FileRequest::ProgramFlash ||
           start == FileRequest::ProgramEeprom || start == FileRequest::ProgramUserRow;
}

// One step per page of an image: the phase byte as the page begins, then the page is written
// (or only compared) and checked when its time is up.
void AddPages(Cycle::Steps& steps, TargetChip& chip, std::shared_ptr<const Project> project,
              Area area, std::size_t pageSize, const std::function<Millis(std::size_t)>& duration,
              bool write, std::uint8_t phase) {
    // This reference points into the shared project. Each step therefore captures the pointer as
    // well, which keeps the image alive after this function returns.
    const Bytes& image = area == Area::Flash    ? project->flash
                         : area == Area::Eeprom ? project->eeprom
                                                : project->userRow;
    // An empty image adds no step. pageSize must not be zero, or the loop would not advance.
    for (std::size_t at = 0; at < image.size(); at += pageSize) {
        // The last page may be short: 70 bytes in pages of 32 give lengths 32, 32 and 6.
        const std::size_t n = std::min(pageSize, image.size() - at);
        steps.push_back(
            {phase, duration(n),
             [&chip, project, &image, at, n, area, write]() -> std::optional<std::uint8_t> {
                 const std::span<const std::uint8_t> page(image.data() + at, n);
                 if (write)
                     chip.Write(area, at, page);
                 if (chip.Holds(area, at, page))
                     return std::nullopt;
                 return kVerifyError;
             }});
    }
}

// A cycle that breaks off: its first page ends with `status` instead of its work.
void BreakOff(Cycle::Steps& steps, std::uint8_t status) {
    // Erase steps are passed over, so a full programming cycle still erases the chip before it
    // breaks off.
    auto page = std::find_if(steps.begin(), steps.end(),
                             [](const Cycle::Step& s) { return s.phase && *s.phase != kErasing; });
    // A list without page steps, such as a lone limit status, breaks off at its first step.
    if (page == steps.end())
        page = steps.begin();
    // Only the action is replaced. The phase byte and duration stay, so the status comes after the
    // page's usual time.
    if (page != steps.end())
        page->action = [status]() -> std::optional<std::uint8_t> { return status; };
}

Cycle::Step EndsWith(std::uint8_t status) {
    return {std::nullopt, Millis{0}, [status]() -> std::optional<std::uint8_t> { return status; }};
}

}  // namespace

std::uint8_t Firmware::StartCondition(FileRequest start) const {
    const Project* project = OpenProject();
    if (project == nullptr || cycle_.Running())
        return kNak;
    if (state_.config.faults.startAnswer)
        return *state_.config.faults.startAnswer;
    const std::uint8_t condition = state_.chip.Condition(*project);
    if (condition != kTargetOk)
        return condition;
    if (IsVerify(start) && state_.chip.Locked())
        return kProtected;
    // A programming cycle erases first; programming Flash alone needs an empty chip.
    if ((start == FileRequest::ProgramAll || start == FileRequest::ProgramFlash) &&
        !state_.chip.FlashBlank())
        return kNotEmpty;
    return kAck;
}

Task<> Firmware::StartCycle(FileRequest start) {
    if (IsVerify(start)) {
        const std::optional<std::uint8_t> reserved = co_await ReceiveByte();
        if (!reserved)
            co_return;
    }
    const std::uint8_t answer = StartCondition(start);
    const bool runs =
        !state_.config.faults.startAnswer &&
        (answer == kAck || (answer == kNotEmpty && start != FileRequest::ProgramFlash));
    const AnswerTiming& timing = state_.config.faults.start;
    if (runs && (start == FileRequest::WriteFuses || start == FileRequest::WriteLockBits)) {
        // Fuses and lock bits are a short job: the start answer comes when it is done.
        const bool work = start == FileRequest::WriteFuses ? WriteFuses() : WriteLockBits();
        AnswerTimed(answer, timing, work ? state_.config.timing.fuses : Millis{0});
        co_return;
    }
    if (!AnswerTimed(answer, timing) || !runs)
        co_return;
    const auto delay =
        timing.mode == AnswerTiming::Mode::Late ? timing.delay : std::chrono::milliseconds{0};
    Cycle::Steps steps = IsVerify(start) ? VerifySteps(start) : ProgrammingSteps(start);
    if (const auto status = state_.config.faults.cycleError)
        BreakOff(steps, *status);
    cycle_.Run(std::move(steps), delay);
}

// Writes the fuses whose mask bit is set: mask 0b101 writes fuses 0 and 2 and leaves the rest. It
// reads the open project when it runs, possibly late in a cycle, which is why opening or closing a
// file stops the cycle first.
bool Firmware::WriteFuses() {
    const Project& project = *OpenProject();
    for (std::size_t n = 0; n < kFuseCount; ++n) {
        if (project.params.fuseMask & (1u << n))
            state_.chip.Fuse(n) = project.params.fuses[n];
    }
    return project.params.fuseMask != 0;
}

// Needs an open project, like WriteFuses. A project without lock bits leaves the chip's own
// unchanged, and the result tells StartCycle whether there was work.
bool Firmware::WriteLockBits() {
    const Project& project = *OpenProject();
    if (project.params.lockBits)
        state_.chip.LockBits() = *project.params.lockBits;
    return project.params.lockBits.has_value();
}

Cycle::Steps Firmware::ProgrammingSteps(FileRequest start) {
    const TimingConfig& t = state_.config.timing;
    const FaultConfig& faults = state_.config.faults;
    auto project = std::make_shared<const Project>(*OpenProject());
    const std::string fileName = state_.open->name;
    TargetChip& chip = state_.chip;
    Cycle::Steps steps;

    if (CountsDevice(start)) {
        const CardFile* file = state_.card.Find(fileName);
        const std::uint32_t limit = project->params.deviceLimit;
        if (faults.countExhausted)
            return {EndsWith(kCountExceeded)};
        if (faults.limitExceeded || (limit != 0 && file != nullptr && file->programmed >= limit))
            return {EndsWith(kLimitExceeded)};
    }
    const bool userRow = project->params.iface == Interface::Pdi && !project->userRow.empty();
    const bool all = start == FileRequest::ProgramAll;
    if (all) {
        steps.push_back({kErasing, t.erase, [&chip]() -> std::optional<std::uint8_t> {
                             if (chip.Erase())
                                 return std::nullopt;
                             return kNotEmpty;
                         }});
    }
    if (all || start == FileRequest::ProgramFlash) {
        // Each page is written, then read back.
        AddPages(
            steps, chip, project, Area::Flash, project->params.flashPageSize,
            [&t](std::size_t n) { return t.FlashPage(n) + t.VerifyPage(n); }, true, kFlashPage);
    }
    if (all || start == FileRequest::ProgramEeprom) {
        AddPages(
            steps, chip, project, Area::Eeprom, kEepromPageSize,
            [&t](std::size_t) { return t.eepromPage; }, true, kEepromPage);
    }
    if ((all || start == FileRequest::ProgramUserRow) && userRow) {
        steps.push_back({kUserRow, t.userRow, [&chip, project]() -> std::optional<std::uint8_t> {
                             if (!chip.EraseUserRow())
                                 return kNotEmpty;
                             chip.Write(Area::UserRow, 0, project->userRow);
                             if (chip.Holds(Area::UserRow, 0, project->userRow))
                                 return std::nullopt;
                             return kVerifyError;
                         }});
    }
    if (all && project->params.fuseMask != 0) {
        steps.push_back({std::nullopt, t.fuses, [this]() -> std::optional<std::uint8_t> {
                             WriteFuses();
                             return std::nullopt;
                         }});
    }
    if (all && project->params.lockBits) {
        steps.push_back({std::nullopt, t.fuses, [this]() -> std::optional<std::uint8_t> {
                             WriteLockBits();
                             return std::nullopt;
                         }});
    }
    const bool counts = CountsDevice(start);
    steps.push_back(
        {std::nullopt, Millis{0}, [this, fileName, counts]() -> std::optional<std::uint8_t> {
             if (counts) {
                 if (CardFile* file = state_.card.Find(fileName))
                     ++file->programmed;
                 ++state_.devicesProgrammed;
             }
             return kCycleDone;
         }});
    return steps;
}

Cycle::Steps Firmware::VerifySteps(FileRequest start) {
    const TimingConfig& t = state_.config.timing;
    auto project = std::make_shared<const Project>(*OpenProject());
    TargetChip& chip = state_.chip;
    const auto read = [&t](std::size_t n) { return t.VerifyPage(n); };
    Cycle::Steps steps;
    const bool all = start == FileRequest::VerifyAll;
    if (all || start == FileRequest::VerifyFlash) {
        AddPages(steps, chip, project, Area::Flash, project->params.flashPageSize, read, false,
                 kFlashPage);
    }
    if (all || start == FileRequest::VerifyEeprom) {
        AddPages(steps, chip, project, Area::Eeprom, kEepromPageSize, read, false, kEepromPage);
    }
    if (all && project->params.iface == Interface::Pdi && !project->userRow.empty()) {
        AddPages(steps, chip, project, Area::UserRow, project->userRow.size(), read, false,
                 kUserRow);
    }
    steps.push_back(EndsWith(kCycleDone));
    return steps;
}

void Firmware::Erase(FileRequest erase) {
    const Project* project = OpenProject();
    if (project == nullptr || cycle_.Running()) {
        Answer(kNak);
        return;
    }
    Answer(kAck);
    const std::uint8_t condition = state_.chip.Condition(*project);
    if (condition == kPowerDown) {
        Answer(kNak);
        return;
    }
    Answer(kAck);
    bool erased = condition == kTargetOk;
    if (erased && erase != FileRequest::EraseUserRow)
        erased = state_.chip.Erase();
    if (erased && erase != FileRequest::EraseChip)
        erased = state_.chip.EraseUserRow();
    const std::uint8_t outcome =
        erased ? kTargetOk : (condition != kTargetOk ? condition : kNotEmpty);
    AnswerTimed(outcome, state_.config.faults.erase, state_.config.timing.erase);
}

// A single answer means the check did not begin. After kAck a second byte follows with the
// target's condition or the blank result.
void Firmware::BlankCheck() {
    const Project* project = OpenProject();
    if (project == nullptr) {
        Answer(kNak);
        return;
    }
    const std::uint8_t condition = state_.chip.Condition(*project);
    // Without supply the check cannot begin: the answer says so at once.
    if (condition == kPowerDown) {
        Answer(kPowerDown);
        return;
    }
    Answer(kAck);
    if (condition != kTargetOk) {
        Answer(condition);
    } else {
        Answer(state_.chip.Blank() ? kTargetOk : kNotEmpty);
    }
}

}  // namespace tavox::sim

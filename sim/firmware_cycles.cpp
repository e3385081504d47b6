// Programming and verify cycles, erase and the blank check.
#include <algorithm>
#include <memory>

#include "sim/firmware.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

constexpr std::size_t kEepromPageSize = 32;

bool IsVerify(std::uint8_t sub) {
    return sub == 'V' || sub == 'v' || sub == 'd';
}
bool CountsDevice(std::uint8_t sub) {
    return sub == 'P' || sub == 'f' || sub == 'e' || sub == 'U';
}

// One step per page of an image: write (or only compare) the page, then report the phase.
void AddPages(Cycle::Steps& steps, TargetChip& chip, std::shared_ptr<const Project> project,
              Area area, std::size_t pageSize, std::chrono::milliseconds duration, bool write,
              std::uint8_t phase) {
    const Bytes& image = area == Area::Flash    ? project->flash
                         : area == Area::Eeprom ? project->eeprom
                                                : project->userRow;
    for (std::size_t at = 0; at < image.size(); at += pageSize) {
        steps.push_back({duration,
                         [&chip, project, &image, at, pageSize, area, write,
                          phase]() -> std::optional<std::uint8_t> {
                             const std::size_t n = std::min(pageSize, image.size() - at);
                             const std::span<const std::uint8_t> page(image.data() + at, n);
                             if (write)
                                 chip.Write(area, at, page);
                             return chip.Holds(area, at, page) ? phase : kVerifyError;
                         }});
    }
}

}  // namespace

std::uint8_t Firmware::StartCondition(std::uint8_t sub) const {
    const Project* project = OpenProject();
    if (project == nullptr || cycle_.Running())
        return kNak;
    const std::uint8_t condition = state_.chip.Condition(*project);
    if (condition != kTargetOk)
        return condition;
    if (IsVerify(sub) && state_.chip.Locked())
        return kProtected;
    // A programming cycle erases first; programming Flash alone needs an empty chip.
    if ((sub == 'P' || sub == 'f') && !state_.chip.FlashBlank())
        return kNotEmpty;
    return kAck;
}

Task<> Firmware::StartCycle(std::uint8_t sub) {
    if (IsVerify(sub)) {
        const std::optional<std::uint8_t> reserved = co_await ReceiveByte();
        if (!reserved)
            co_return;
    }
    const std::uint8_t answer = StartCondition(sub);
    const bool runs = answer == kAck || (answer == kNotEmpty && sub != 'f');
    const AnswerTiming& timing = state_.config.faults.start;
    if (!AnswerTimed(answer, timing) || !runs)
        co_return;
    const auto delay =
        timing.mode == AnswerTiming::Mode::Late ? timing.delay : std::chrono::milliseconds{0};
    cycle_.Run(IsVerify(sub) ? VerifySteps(sub) : ProgrammingSteps(sub), delay);
}

Cycle::Steps Firmware::ProgrammingSteps(std::uint8_t sub) {
    const TimingConfig& t = state_.config.timing;
    const FaultConfig& faults = state_.config.faults;
    auto project = std::make_shared<const Project>(*OpenProject());
    const std::string fileName = state_.open->name;
    TargetChip& chip = state_.chip;
    Cycle::Steps steps;

    if (CountsDevice(sub)) {
        const CardFile* file = state_.card.Find(fileName);
        const std::uint32_t limit = project->params.deviceLimit;
        if (faults.countExhausted) {
            steps.push_back({std::chrono::milliseconds{0},
                             []() -> std::optional<std::uint8_t> { return kCountExceeded; }});
            return steps;
        }
        if (faults.limitExceeded || (limit != 0 && file != nullptr && file->programmed >= limit)) {
            steps.push_back({std::chrono::milliseconds{0},
                             []() -> std::optional<std::uint8_t> { return kLimitExceeded; }});
            return steps;
        }
    }
    const bool userRow = project->params.iface == Interface::Pdi && !project->userRow.empty();
    if (sub == 'P') {
        steps.push_back({t.erase, [&chip]() -> std::optional<std::uint8_t> {
                             return chip.Erase() ? kErasing : kNotEmpty;
                         }});
    }
    if (sub == 'P' || sub == 'f') {
        AddPages(steps, chip, project, Area::Flash, project->params.flashPageSize, t.flashPage,
                 true, kFlashPage);
    }
    if (sub == 'P' || sub == 'e') {
        AddPages(steps, chip, project, Area::Eeprom, kEepromPageSize, t.eepromPage, true,
                 kEepromPage);
    }
    if ((sub == 'P' || sub == 'U') && userRow) {
        steps.push_back({t.userRow, [&chip]() -> std::optional<std::uint8_t> {
                             return chip.EraseUserRow() ? std::nullopt
                                                        : std::optional<std::uint8_t>(kNotEmpty);
                         }});
        AddPages(steps, chip, project, Area::UserRow, project->userRow.size(),
                 std::chrono::milliseconds{0}, true, kUserRow);
    }
    if ((sub == 'P' || sub == 'F') && project->params.fuseMask != 0) {
        steps.push_back({t.fuses, [&chip, project]() -> std::optional<std::uint8_t> {
                             for (std::size_t n = 0; n < kFuseCount; ++n) {
                                 if (project->params.fuseMask & (1u << n)) {
                                     chip.Fuse(n) = project->params.fuses[n];
                                 }
                             }
                             return std::nullopt;
                         }});
    }
    if ((sub == 'P' || sub == 'L') && project->params.lockBits) {
        steps.push_back({t.fuses, [&chip, project]() -> std::optional<std::uint8_t> {
                             chip.LockBits() = *project->params.lockBits;
                             return std::nullopt;
                         }});
    }
    const bool counts = CountsDevice(sub);
    steps.push_back(
        {std::chrono::milliseconds{0}, [this, fileName, counts]() -> std::optional<std::uint8_t> {
             if (counts) {
                 if (CardFile* file = state_.card.Find(fileName))
                     ++file->programmed;
                 ++state_.devicesProgrammed;
             }
             return kCycleDone;
         }});
    return steps;
}

Cycle::Steps Firmware::VerifySteps(std::uint8_t sub) {
    const TimingConfig& t = state_.config.timing;
    auto project = std::make_shared<const Project>(*OpenProject());
    TargetChip& chip = state_.chip;
    Cycle::Steps steps;
    if (sub == 'V' || sub == 'v') {
        AddPages(steps, chip, project, Area::Flash, project->params.flashPageSize, t.verifyPage,
                 false, kFlashPage);
    }
    if (sub == 'V' || sub == 'd') {
        AddPages(steps, chip, project, Area::Eeprom, kEepromPageSize, t.verifyPage, false,
                 kEepromPage);
    }
    if (sub == 'V' && project->params.iface == Interface::Pdi && !project->userRow.empty()) {
        AddPages(steps, chip, project, Area::UserRow, project->userRow.size(), t.verifyPage, false,
                 kUserRow);
    }
    steps.push_back(
        {std::chrono::milliseconds{0}, []() -> std::optional<std::uint8_t> { return kCycleDone; }});
    return steps;
}

void Firmware::Erase(std::uint8_t sub) {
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
    if (erased && (sub == 'E' || sub == 'G'))
        erased = state_.chip.Erase();
    if (erased && (sub == 'G' || sub == 'R'))
        erased = state_.chip.EraseUserRow();
    const std::uint8_t outcome =
        erased ? kTargetOk : (condition != kTargetOk ? condition : kNotEmpty);
    AnswerTimed(outcome, state_.config.faults.erase, state_.config.timing.erase);
}

void Firmware::BlankCheck() {
    const Project* project = OpenProject();
    if (project == nullptr) {
        Answer(kNak);
        return;
    }
    Answer(kAck);
    const std::uint8_t condition = state_.chip.Condition(*project);
    if (condition != kTargetOk) {
        Answer(condition);
    } else {
        Answer(state_.chip.Blank() ? kTargetOk : kNotEmpty);
    }
}

}  // namespace tavox::sim

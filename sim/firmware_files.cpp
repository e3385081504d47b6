// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The card's files: list, check, delete, open, state, name, close, and a project's parameters.
#include <algorithm>

#include "sim/firmware.h"
#include "sim/param_record.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// Answers the host's commands on card files and on the open project. Handlers that take a name
// wait for it first and send nothing if none arrives; a card that is not ready counts as not
// having the file. Several then answer test by test, kAck for each one passed and kNak at the
// first failure, so the host can tell which it was. They also leave the name in lastNamed_, which
// Protection reads later. Opening fills state_.open, the project that cycles work from. Names go
// out behind a length byte.
Bytes NamePacket(const std::string& name) {
    Bytes packet(1 + name.size());
    packet[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), packet.begin() + 1);
    return packet;
}

// The project fits the chip in the socket.
bool Fits(const Project& project, const TargetChip& chip) {
    // Equal sizes fit, and an area the project leaves empty fits any chip.
    return project.flash.size() <= chip.Size(Area::Flash) &&
           project.eeprom.size() <= chip.Size(Area::Eeprom) &&
           project.userRow.size() <= chip.Size(Area::UserRow);
}

}  // namespace

Task<> Firmware::ListFiles() {
    const std::optional<std::string> pattern = co_await ReceiveName();
    if (!pattern)
        co_return;
    // A card that is not ready gives the same reply as an empty one, with all slots blank.
    const std::vector<std::string> names =
        CardReady() ? state_.card.List(*pattern) : std::vector<std::string>{};
    // Every slot answers, the empty ones with an empty name; a separator byte follows each.
    for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
        AnswerPacket(NamePacket(slot < names.size() ? names[slot] : std::string()));
        // The last slot is followed by kCr instead of kAck, which marks the end of the list.
        Answer(slot + 1 < kCardSlots ? kAck : kCr);
    }
}

Task<> Firmware::CheckFile() {
    const std::optional<std::string> name = co_await ReceiveName();
    if (!name)
        co_return;
    // Stored before the lookup, so even a name the card lacks changes what Protection describes.
    lastNamed_ = *name;
    const CardFile* file = CardReady() ? state_.card.Find(*name) : nullptr;
    if (file == nullptr) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    Answer(UnpackProject(file->data) ? kAck : kNak);
}

Task<> Firmware::DeleteFile() {
    const std::optional<std::string> name = co_await ReceiveName();
    if (!name)
        co_return;
    lastNamed_ = *name;
    // The open project stays: it has to be closed first.
    const CardFile* file = state_.card.Find(*name);
    // Comparing the entries found, not the two strings, recognizes the open file even when the
    // host spells its name in other case.
    const bool isOpen =
        file != nullptr && state_.open && file == state_.card.Find(state_.open->name);
    const bool deleted = CardReady() && !isOpen && state_.card.Remove(*name);
    Answer(deleted ? kAck : kNak);
}

Task<> Firmware::OpenFileCommand() {
    const std::optional<std::string> name = co_await ReceiveName();
    if (!name)
        co_return;
    lastNamed_ = *name;
    const CardFile* file = CardReady() ? state_.card.Find(*name) : nullptr;
    if (file == nullptr) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    std::optional<Project> project = UnpackProject(file->data);
    if (!project) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    // The chip in the socket is the part the project is for; it has that part's memories.
    state_.chip.BecomePartOf(project->params);
    if (!Fits(*project, state_.chip)) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    cycle_.Stop();
    state_.open = OpenFile{file->name, std::move(*project)};
    const std::uint8_t condition = state_.chip.Condition(state_.open->project);
    if (condition != kTargetOk) {
        Answer(condition);
    } else {
        Answer(state_.chip.Blank() ? kTargetOk : kNotEmpty);
    }
}

void Firmware::FileState() {
    Answer(state_.open ? kAck : kNak);
}

void Firmware::FileName() {
    if (!state_.open || state_.config.faults.fileNameRefused) {
        Answer(kNak);
        Answer(kNak);
        return;
    }
    Answer(kAck);
    const std::vector<std::string> names = state_.card.List("*.*");
    // Slots are reported from 1, so the first file in card order answers 1.
    const auto slot = std::find(names.begin(), names.end(), state_.open->name) - names.begin();
    Answer(static_cast<std::uint8_t>(slot + 1));
    AnswerPacket(NamePacket(state_.open->name));
}

// Answers kAck even when no file is open.
void Firmware::CloseFile() {
    cycle_.Stop();
    state_.open.reset();
    Answer(kAck);
}

void Firmware::Protection() {
    // The command names no file: it describes the card file last named by a check, open,
    // parameter or delete command, or else the open one. The protection byte and how many
    // devices the project may still program; '?' when there is no such project.
    constexpr std::uint8_t kNoProject = '?';
    Bytes word(2, 0);
    std::optional<Project> named;
    const CardFile* file = nullptr;
    // Once a name has been stored, the open project is no longer consulted. If that file is gone,
    // for example just deleted, the answer is '?' with a zero count.
    if (lastNamed_) {
        file = CardReady() ? state_.card.Find(*lastNamed_) : nullptr;
        if (file != nullptr)
            named = UnpackProject(file->data);
    } else if (state_.open) {
        file = state_.card.Find(state_.open->name);
        named = state_.open->project;
    }
    if (!named) {
        Answer(kNoProject);
        AnswerPacket(word);
        return;
    }
    const ProjectParams& p = named->params;
    const std::uint32_t used = file != nullptr ? file->programmed : 0;
    // Zero as limit gives 0xFFFF. A limit of 10 with 3 used leaves 7, and a used-up limit gives 0
    // rather than an unsigned wrap.
    const std::uint32_t left =
        p.deviceLimit == 0 ? 0xFFFF : (used >= p.deviceLimit ? 0 : p.deviceLimit - used);
    // The count has 16 bits on the wire, so 70000 left goes out as 65535, the same value as no
    // limit.
    Put16(word, 0, static_cast<std::uint16_t>(std::min<std::uint32_t>(left, 0xFFFF)));
    Answer(static_cast<std::uint8_t>(p.encryption));
    AnswerPacket(word);
}

Task<> Firmware::Parameters() {
    const std::optional<std::string> name = co_await ReceiveName();
    if (!name)
        co_return;
    lastNamed_ = *name;
    const CardFile* file = CardReady() ? state_.card.Find(*name) : nullptr;
    if (file == nullptr) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<Project> project = UnpackProject(file->data);
    if (!project) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const FaultConfig::RecordFault fault = state_.config.faults.paramRecord;
    if (fault == FaultConfig::RecordFault::Refused) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    Bytes record = BuildParamRecord(*project, {file->downloaded, file->programmed});
    // The length is sent before a Short fault halves the record, so the host then receives fewer
    // bytes than announced.
    Answer(static_cast<std::uint8_t>(record.size()));
    if (fault == FaultConfig::RecordFault::Short)
        record.resize(record.size() / 2);
    AnswerPacket(record);
}

}  // namespace tavox::sim

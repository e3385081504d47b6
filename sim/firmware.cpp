// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/firmware.h"

#include <algorithm>

#include "sim/wire.h"
#include "usb/clock.h"

namespace tavox::sim {
namespace {

// A host that stops in the middle of a command for this long has given up on it; the next
// packet starts a new command.
constexpr std::chrono::seconds kCommandAbandoned{5};

constexpr std::size_t kIdentSize = 41;
constexpr std::size_t kProductNameMax = 26;
constexpr std::uint8_t kHardwareRevision = 2;

}  // namespace

std::optional<Area> AreaFromLetter(std::uint8_t letter) {
    switch (letter) {
        case 'f':
        case 'F':
            return Area::Flash;
        case 'e':
        case 'E':
            return Area::Eeprom;
        case 'u':
        case 'U':
            return Area::UserRow;
        default:
            return std::nullopt;
    }
}

Bytes& ProjectImage(Project& project, Area area) {
    switch (area) {
        case Area::Flash:
            return project.flash;
        case Area::Eeprom:
            return project.eeprom;
        case Area::UserRow:
            // Leaves the switch for the return below it, so the function returns a reference on
            // every path.
            break;
    }
    return project.userRow;
}

// later_ is copied before the parameter is moved into cycle_, which relies on later_ being
// declared first. The cycle's callback holds this, so the object must stay at its address; the
// deleted copy operations help keep that so.
Firmware::Firmware(ProgrammerState& state, Later later)
    : state_(state),
      later_(later),
      cycle_(std::move(later), [this](std::uint8_t b) { Answer(b); }) {}

void Firmware::Boot() {
    cycle_.Stop();
    state_.open.reset();
    lastNamed_.reset();
    // The handle belongs to the old Main or to a handler under it. It is dropped before that task
    // is replaced, or the next packet could resume a coroutine that is gone.
    waiting_ = {};
    incoming_.reset();
    // A timeout still pending from before the restart now finds a different number and does
    // nothing.
    ++waitId_;
    main_.emplace(Main());
    // Main has to reach its first NextPacket before a packet can be delivered, since only that
    // wait sets waiting_.
    main_->Start();
}

void Firmware::OnPacket(Bytes payload) {
    const auto now = ActiveClock().Now();
    // Only a command in progress can be abandoned; an idle programmer may wait any time. A packet
    // 6 seconds after the previous one in mid-command restarts Main and is then read as a new
    // command, while one at exactly 5 seconds still continues the old one.
    if (!atCommand_ && now - lastPacketAt_ > kCommandAbandoned) {
        // Start over without touching the open file or a running cycle.
        waiting_ = {};
        main_.emplace(Main());
        main_->Start();
    }
    lastPacketAt_ = now;
    ++waitId_;  // a packet ends every timed wait
    // The packet must be in place before Resume, because the waiting coroutine takes it as soon as
    // it wakes.
    incoming_ = std::move(payload);
    Resume();
}

void Firmware::Resume() {
    // The handle is cleared before resuming, not after: the coroutine usually runs on to its next
    // wait and stores a new handle in waiting_, which a later clear would wipe out.
    const std::coroutine_handle<> h = std::exchange(waiting_, {});
    if (h)
        h.resume();
}

std::optional<Bytes> Firmware::TakeIncoming() {
    // The exchange leaves incoming_ empty. A plain move would leave it holding a moved-from
    // packet, and a timeout could no longer be told from an arrival.
    return std::exchange(incoming_, std::nullopt);
}

void Firmware::TimedPacketAwaiter::await_suspend(std::coroutine_handle<> h) {
    fw.waiting_ = h;
    // Each timed wait gets its own number. The timer cannot be cancelled here, so its callback
    // compares numbers instead and gives way when a packet, a restart or a newer timed wait has
    // come first.
    const std::uint64_t id = ++fw.waitId_;
    Firmware* self = &fw;
    fw.later_(quiet, [self, id] {
        if (self->waitId_ != id || !self->waiting_)
            return;
        // With nothing in incoming_, await_resume returns nullopt, which is how the waiting
        // handler learns of the timeout.
        self->incoming_.reset();
        self->Resume();
    });
}

// ------------------------------------------------------------------ argument packets

Task<std::optional<std::string>> Firmware::ReceiveName() {
    // A name comes as two packets: a 16-bit size, then the name behind its own length byte.
    const Bytes size = co_await NextPacket();
    if (size.size() != 2)
        co_return std::nullopt;
    const Bytes body = co_await NextPacket();
    const std::size_t announced = Get16(size, 0);
    // Both lengths must agree with the packet: for a name of 6 characters the size packet says 7,
    // the body has 7 bytes and its first byte is 6. The empty check comes first because body[0] is
    // read after it.
    if (body.empty() || body.size() != announced || body[0] + 1u != body.size() ||
        body[0] > kMaxNameLength) {
        co_return std::nullopt;
    }
    co_return std::string(body.begin() + 1, body.end());
}

Task<std::optional<std::uint8_t>> Firmware::ReceiveByte() {
    // NextPacket yields an empty packet when none is stored, and the size check turns that into
    // nullopt as well.
    const Bytes p = co_await NextPacket();
    if (p.size() != 1)
        co_return std::nullopt;
    co_return p[0];
}

Task<std::optional<std::uint16_t>> Firmware::ReceiveWord() {
    const Bytes p = co_await NextPacket();
    if (p.size() != 2)
        co_return std::nullopt;
    co_return Get16(p, 0);
}

Task<std::optional<std::uint32_t>> Firmware::ReceiveLong() {
    const Bytes p = co_await NextPacket();
    if (p.size() != 4)
        co_return std::nullopt;
    co_return Get32(p, 0);
}

// ------------------------------------------------------------------ answers

void Firmware::Answer(std::uint8_t b, std::chrono::milliseconds after) {
    state_.outbox->SendByte(b, after);
}

void Firmware::AnswerPacket(std::span<const std::uint8_t> payload) {
    state_.outbox->Send(payload);
}

bool Firmware::AnswerTimed(std::uint8_t b, const AnswerTiming& timing,
                           std::chrono::milliseconds usualDelay) {
    switch (timing.mode) {
        case AnswerTiming::Mode::Never:
            // False tells the caller that the host got no answer, so it can end the command there.
            return false;
        case AnswerTiming::Mode::Late:
            Answer(b, usualDelay + timing.delay);
            return true;
        case AnswerTiming::Mode::OnTime:
            break;
    }
    Answer(b, usualDelay);
    return true;
}

// ------------------------------------------------------------------ command loop

Task<> Firmware::Main() {
    while (true) {
        // True only during this wait. While a handler waits for its arguments it is false, which
        // lets OnPacket recognise a command left half sent.
        atCommand_ = true;
        const Bytes command = co_await NextPacket();
        atCommand_ = false;
        // A command is group and letter; anything else in its place is dropped.
        if (command.size() == 2)
            co_await Dispatch(command[0], command[1]);
    }
}

Task<> Firmware::Dispatch(std::uint8_t group, std::uint8_t letter) {
    if (group == static_cast<std::uint8_t>(Group::BootLoader)) {
        if (static_cast<Request>(letter) == Request::Identify)
            Identify();
        co_return;
    }
    if (group != static_cast<std::uint8_t>(Group::Firmware))
        co_return;
    // Without its firmware the programmer's boot loader only identifies itself.
    if (state_.config.firmwareLost) {
        Answer(kNak);
        co_return;
    }
    switch (static_cast<Request>(letter)) {
        case Request::ReportCard:
            CardState();
            break;
        case Request::CheckCard:
            CardCheck();
            break;
        case Request::ListNames:
            co_await ListFiles();
            break;
        case Request::CheckName:
            co_await CheckFile();
            break;
        case Request::DeleteFile:
            co_await DeleteFile();
            break;
        case Request::TimeStamp:
            co_await TimeStamp();
            break;
        case Request::Download:
            co_await Download();
            break;
        case Request::Protection:
            Protection();
            break;
        case Request::Parameters:
            co_await Parameters();
            break;
        case Request::Voltage:
            Voltage();
            break;
        case Request::ReleaseTarget:
            ReleaseTarget();
            break;
        case Request::OnOpenFile: {
            const std::optional<std::uint8_t> sub = co_await ReceiveByte();
            if (sub)
                co_await FileCommand(*sub);
            break;
        }
        default:
            Answer(kNak);
            break;
    }
}

Task<> Firmware::FileCommand(std::uint8_t sub) {
    const auto request = static_cast<FileRequest>(sub);
    switch (request) {
        case FileRequest::Open:
            co_await OpenFileCommand();
            break;
        case FileRequest::Close:
            CloseFile();
            break;
        case FileRequest::State:
            FileState();
            break;
        case FileRequest::Name:
            FileName();
            break;
        case FileRequest::BlankCheck:
            BlankCheck();
            break;
        case FileRequest::EraseChip:
        case FileRequest::EraseChipAndUserRow:
        case FileRequest::EraseUserRow:
            Erase(request);
            break;
        case FileRequest::ProgramAll:
        case FileRequest::ProgramFlash:
        case FileRequest::ProgramEeprom:
        case FileRequest::ProgramUserRow:
        case FileRequest::WriteFuses:
        case FileRequest::WriteLockBits:
        case FileRequest::VerifyAll:
        case FileRequest::VerifyFlash:
        case FileRequest::VerifyEeprom:
            co_await StartCycle(request);
            break;
        case FileRequest::ReadFuse:
            co_await ReadFuse();
            break;
        case FileRequest::Block:
            co_await BlockTransfer();
            break;
        default:
            Answer(kNak);
            break;
    }
}

// ------------------------------------------------------------------ identification and card

void Firmware::Identify() {
    const ProgrammerConfig& c = state_.config;
    // The record starts as zeros, so offsets 36 to 38 and 40, which are not set below, go out as
    // 0.
    Bytes record(kIdentSize, 0);
    PutShortString(record, 0, c.product, kProductNameMax);
    // The name field takes offsets 0 to 26, so a longer kProductNameMax would run into the serial
    // number at 27 to 30.
    Put32(record, 27, c.serial);
    record[31] = c.firmwareMajor;
    record[32] = c.firmwareMinor;
    record[33] = kHardwareRevision;
    record[34] = static_cast<std::uint8_t>(kCardSlots);
    record[35] = static_cast<std::uint8_t>(c.card.state);
    record[39] = c.firmwareLost ? 1 : 0;
    // The fault sends 40 bytes in place of 41, with the other fields unchanged.
    if (c.faults.shortIdent)
        record.pop_back();
    AnswerPacket(record);
}

void Firmware::CardState() {
    // 1 to 4 name what is wrong with the card; ACK says card and programmer are ready.
    const auto s = state_.config.card.state;
    // The enum value itself goes to the host, so renumbering sim::CardState changes the protocol.
    Answer(s == sim::CardState::Ready ? kAck : static_cast<std::uint8_t>(s));
}

void Firmware::CardCheck() {
    // The card check of the file list: 4 when the card passed, else what failed (0 for a card
    // whose check itself failed).
    constexpr std::uint8_t kCardPassed = 4;
    const auto s = state_.config.card.state;
    if (s == sim::CardState::Ready) {
        Answer(kCardPassed);
    } else {
        // Only a failed check is mapped to 0; the other states send the same number as in
        // CardState.
        Answer(s == sim::CardState::CheckFailed ? 0 : static_cast<std::uint8_t>(s));
    }
}

void Firmware::SaveOpenFile() {
    // With no file open there is nothing to pack and the card is left alone.
    if (!state_.open)
        return;
    (void)state_.card.Replace(state_.open->name, PackProject(state_.open->project));
}

}  // namespace tavox::sim

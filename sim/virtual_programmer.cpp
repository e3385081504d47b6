// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/virtual_programmer.h"

#include "sim/board_hook.h"
#include "sim/sim_device.h"
#include "usb/clock.h"
#include "usb/packet_pipe.h"

namespace tavox::sim {

// Runs one programmer's firmware behind a mutex and ties it to the host and the clock. Objects
// have to come from Create, which fills the card and only then builds and boots the firmware. Host
// packets arrive through Write, which strips the frame and passes on the payload; Open attaches a
// fresh pipe to the outbox for the other direction. Timers hold weak references, so a pending one
// does not keep the programmer alive. Unplugging is final: no function here clears unplugged_.
VirtualProgrammer::VirtualProgrammer(ProgrammerConfig config, std::chrono::milliseconds latency)
    : outbox_(std::make_shared<Outbox>(latency)), state_(std::move(config), outbox_) {}

std::shared_ptr<VirtualProgrammer> VirtualProgrammer::Create(ProgrammerConfig config,
                                                             std::chrono::milliseconds latency,
                                                             std::vector<CardFile> files,
                                                             std::string& error) {
    auto programmer = std::make_shared<VirtualProgrammer>(std::move(config), latency);
    ProgrammerState& state = programmer->state_;
    if (state.config.card.folder && !state.card.UseFolder(*state.config.card.folder, error)) {
        return nullptr;
    }
    for (CardFile& file : files) {
        // A folder's own file of the same name wins; files beyond 15 do not fit.
        if (state.card.Find(file.name) == nullptr && !state.card.Full()) {
            // Copied because the file is moved into Add, and the error message still needs the
            // name.
            const std::string name = file.name;
            if (!state.card.Add(std::move(file))) {
                error = "card file " + name + " cannot be stored";
                return nullptr;
            }
        }
    }
    RegisterForBoardHook(programmer);
    std::scoped_lock lock(programmer->mutex_);
    if (!state.config.board.present)
        state.chip.TakeOut();
    programmer->pluggedIn_ = !state.config.plugInAt.has_value();
    // Built here and not in the constructor, because MakeLater uses weak_from_this, which works
    // only once a shared_ptr owns the object.
    programmer->firmware_.emplace(state, programmer->MakeLater());
    programmer->firmware_->Boot();
    return programmer;
}

Later VirtualProgrammer::MakeLater() {
    std::weak_ptr<VirtualProgrammer> weak = weak_from_this();
    return [weak](std::chrono::milliseconds delay, std::function<void()> action) {
        ActiveClock().Schedule(delay, [weak, action = std::move(action)] {
            const auto self = weak.lock();
            if (self == nullptr)
                return;
            // Delayed actions take the same mutex as incoming packets, so the two do not overlap
            // in the firmware. After an unplug the action is dropped.
            std::scoped_lock lock(self->mutex_);
            if (!self->unplugged_)
                action();
        });
    };
}

bool VirtualProgrammer::Present() {
    std::scoped_lock lock(mutex_);
    return pluggedIn_ && !unplugged_;
}

void VirtualProgrammer::PlugIn() {
    std::scoped_lock lock(mutex_);
    // A second call does not boot the firmware again. After Unplug, Present stays false even if
    // this sets pluggedIn_.
    if (!pluggedIn_) {
        pluggedIn_ = true;
        firmware_->Boot();
    }
}

void VirtualProgrammer::SetBoardPresent(bool present) {
    std::scoped_lock lock(mutex_);
    // Without this check, reporting a board that is already there would replace it with a new one
    // and lose what was programmed.
    if (present == state_.chip.Present())
        return;
    if (present)
        state_.chip.PutNewBoardIn();
    else
        firmware_->BoardTakenOut();
}

bool VirtualProgrammer::BoardPresent() {
    std::scoped_lock lock(mutex_);
    return state_.chip.Present();
}

usb::OpenResult VirtualProgrammer::Open() {
    std::unique_lock lock(mutex_);
    constexpr std::uint32_t kNoDevice = 4;
    if (unplugged_ || !pluggedIn_)
        return {nullptr, kNoDevice};
    auto pipe = std::make_shared<usb::PacketPipe>();
    outbox_->Attach(pipe);
    // The unplug delay runs from the first open only; closing and reopening does not restart it.
    if (!everOpened_) {
        everOpened_ = true;
        if (const auto after = state_.config.faults.unplugAfter) {
            std::weak_ptr<VirtualProgrammer> weak = weak_from_this();
            // The mutex is released before the clock is called; nothing after this point reads
            // guarded state.
            lock.unlock();
            ActiveClock().Schedule(*after, [weak] {
                if (const auto self = weak.lock())
                    self->Unplug();
            });
        }
    }
    // The device shares ownership, so the programmer lives at least as long as the connection.
    return {std::make_shared<SimDevice>(shared_from_this(), std::move(pipe)), 0};
}

void VirtualProgrammer::SetRemovalHandler(std::function<void()> handler) {
    std::scoped_lock lock(mutex_);
    removed_ = std::move(handler);
}

void VirtualProgrammer::Unplug() {
    std::function<void()> removed;
    {
        std::scoped_lock lock(mutex_);
        // Only the first caller gets past this, so the removal handler is called at most once.
        if (unplugged_)
            return;
        unplugged_ = true;
        removed = removed_;
    }
    outbox_->Unplug();
    // Called from a copy with mutex_ released, so the handler can call back into Present or Open.
    if (removed)
        removed();
}

usb::IoResult VirtualProgrammer::Write(std::span<const std::uint8_t> data) {
    // The packet takes its time on the link before the programmer sees it.
    const auto latency = outbox_->Latency();
    // Sleeps before taking the mutex, so timers and other calls go on meanwhile; an unplug during
    // the wait is caught by the check below.
    if (latency.count() > 0)
        ActiveClock().SleepFor(latency);
    {
        std::scoped_lock lock(mutex_);
        if (unplugged_)
            return {usb::IoStatus::NoDevice, 0, 0};
        // Unplugged after so many packets: the next one finds it gone.
        const auto limit = state_.config.faults.unplugAfterPackets;
        // With a limit of 3 the first three packets pass and the fourth unplugs the programmer; a
        // limit of 0 fails the first.
        if (!limit || packets_ < *limit) {
            ++packets_;
            // Framing: a 16-bit little-endian length, then that many payload bytes.
            if (data.size() > 2 && Get16(data, 0) + 2u == data.size()) {
                firmware_->OnPacket(Bytes(data.begin() + 2, data.end()));
            }
            return {usb::IoStatus::Ok, data.size(), 0};
        }
    }
    // Outside the block above because Unplug takes mutex_ itself.
    Unplug();
    return {usb::IoStatus::NoDevice, 0, 0};
}

usb::IoResult VirtualProgrammer::Control(std::uint8_t requestType, std::uint8_t request) {
    std::scoped_lock lock(mutex_);
    if (unplugged_)
        return {usb::IoStatus::NoDevice, 0, 0};
    // The vendor reset restarts the firmware: no file open, no cycle, nothing half read.
    if (requestType == usb::kResetRequestType && request == usb::kResetRequest)
        firmware_->Boot();
    return {usb::IoStatus::Ok, 0, 0};
}

}  // namespace tavox::sim

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/usb_rdr_lst.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "channels/message_pump.h"

namespace tavox {
namespace {

constexpr Millis kSearchSettle{1000};
constexpr Millis kPauseAfterFailedSend{3000};
constexpr Millis kPauseAfterShortAnswer{2000};
// The fifth failure ends the search without another reset, so at most four pauses fall between
// tries, 12 seconds when every send fails.
constexpr int kAttempts = 5;

constexpr std::string_view kProductNames[] = {"Tavox Prog", "Tavox P/R"};

}  // namespace

bool IsTavoxProduct(const std::array<std::uint8_t, kIdentRecordSize>& record) {
    // The first byte is the length of the name. The clamp keeps the view inside the 41-byte
    // record, and comparing with the unclamped length rejects a first byte such as 200.
    const std::size_t length = record[0];
    const std::string_view name(reinterpret_cast<const char*>(record.data()) + 1,
                                std::min<std::size_t>(length, kIdentRecordSize - 1));
    return std::any_of(
        std::begin(kProductNames), std::end(kProductNames),
        [&](std::string_view product) { return product == name && product.size() == length; });
}

TUSBRdrLst::TUSBRdrLst(std::shared_ptr<usb::Bus> bus) : bus_(bus), listener_(std::move(bus)) {}

TUSBRdrLst::~TUSBRdrLst() {
    RetireAll();
    readers_.clear();
}

std::shared_ptr<TUSBreader> TUSBRdrLst::LeaseAt(int n) const {
    if (n < 0 || n >= ChannelCount())
        return nullptr;
    return readers_[static_cast<std::size_t>(n)];
}

void TUSBRdrLst::RetireAll() {
    // Set first, so that a Discover still under way sees it at its next check and adds no further
    // readers.
    retired_ = true;
    listener_.Detach();
    StopAll();
    for (auto& reader : readers_)
        reader->Retire();
}

void TUSBRdrLst::StopAll() {
    // Every reader is asked to stop before the first Join, so the threads wind down side by side.
    for (auto& reader : readers_)
        reader->StopReader();
    for (auto& reader : readers_)
        reader->Join();
}

TUSBRdrLst::Probe TUSBRdrLst::Identify(TUSBreader& reader, int index) {
    for (int attempt = 1;; ++attempt) {
        if (!reader.OpenDevice(index))
            return Probe::Drop;
        if (!reader.SendCommand(Command::Identify)) {
            if (attempt >= kAttempts)
                break;
            reader.ResetDevice();
            TUSBreader::Pause(kPauseAfterFailedSend);
            // OpenDevice refuses a channel that is still open, which would turn the next try into
            // a Drop.
            reader.CloseDevice();
            continue;
        }
        reader.IdentRecord.fill(0);
        // Holds the size wanted going in and the number taken coming out. Silence gives 0 and so
        // shares the retry for short answers.
        std::uint16_t n = kIdentRecordSize;
        reader.ReceiveFrame(reader.IdentRecord.data(), n);
        if (n < kIdentRecordSize) {
            if (attempt >= kAttempts)
                break;
            reader.ResetDevice();
            TUSBreader::Pause(kPauseAfterShortAnswer);
            reader.CloseDevice();
            continue;
        }
        return IsTavoxProduct(reader.IdentRecord) ? Probe::Keep : Probe::Drop;
    }
    reader.CloseDevice();
    return Probe::EndSearch;
}

void TUSBRdrLst::Discover() {
    TUSBreader::Pause(kSearchSettle);
    for (int index = 0; index < kMaxChannels; ++index) {
        // The caller's handlers may run here and retire this list, hence the check right after.
        PumpMessages();
        if (Retired())
            return;
        listener_.DeliverPending();
        // Channel numbers follow the list, not the bus: if index 0 is dropped and index 1 kept,
        // index 1 becomes channel 0.
        readers_.push_back(std::make_shared<TUSBreader>(bus_));
        const Probe verdict = Identify(*readers_.back(), index);
        if (verdict == Probe::Drop) {
            readers_.pop_back();
        } else if (verdict == Probe::EndSearch) {
            // The device that would not answer stays as the last, closed channel.
            return;
        }
    }
}

}  // namespace tavox

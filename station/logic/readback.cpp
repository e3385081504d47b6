// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Flash and EEprom read-backs and the fuse read. A read-back holds its panel for its whole run.
#include <QStringList>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// The largest read-back: the block count is 16 bits.
constexpr std::int64_t kMaxBlocks = 0xFFFF;

// GetFuses selectors in the dialog's order: lock bits, fuses 0 to 6, calibration 0 to 3.
constexpr std::array<std::uint32_t, 12> kFuseSelectors = {'L', 'F', 'H', 'E', 'I', 'J',
                                                          'K', 'L', '0', '1', '2', '3'};

}  // namespace

// Asks the library for the channel's file state and opens the project only on invFName. On other
// states it returns true without checking which project is open, which is why both callers close
// and reopen the file afterwards. False means the failure was already handed to OpenFailed, so the
// caller just ends.
QCoro::Task<bool> TProgMain::ReadBackOpenStep(int ch, const QString& name) {
    const Reply state = co_await Lib(ch, [this, ch] { return library_.GetFileState(ch); });
    if (state.result == invFName) {
        const Reply open =
            co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
        SetFName(ch, name);
        if (IsOpenFailure(open.result)) {
            co_await OpenFailed(ch, name, open.text);
            co_return false;
        }
    }
    co_return true;
}

// The pauses are awaited, so the coroutine is suspended between beeps; there is none after the
// last.
QCoro::Task<> TProgMain::ThreeBeeps() {
    view_.Beep();
    co_await view_.Pause(std::chrono::milliseconds(50));
    view_.Beep();
    co_await view_.Pause(std::chrono::milliseconds(50));
    view_.Beep();
}

// ---- Flash ----

QCoro::Task<> TProgMain::readbachflash1Click() {
    // Copied once, because activeChannel_ may change while the run is suspended.
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    // Taken with no co_await since the Available check, so no other handler on this thread can run
    // in between. It lives in the coroutine's frame and is released on whichever path the run
    // ends.
    PanelHold hold(*this, ch);
    co_await ReadBackFlash(ch);
    // Reached after failures too: ReadBackFlash sets busy and leaves clearing it to this line. The
    // beep below therefore also follows the three beeps of a failed read.
    SetBusy(false);
    view_.Beep();
}

// Opens the selected project afresh, takes the flash size from its parameters and reads the chip
// in 256-byte blocks into an area that then becomes readBackBuffer_.
QCoro::Task<> TProgMain::ReadBackFlash(int ch) {
    SetBusy(true);
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!co_await ReadBackOpenStep(ch, name)) {
        co_return;
    }
    co_await Lib(ch, [this, ch] { return library_.CloseAfile(ch); });
    SetProgStatus(ch, text::kFileClosed);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        co_await ParamUploadFailed(name);
        co_return;
    }
    // Must come before the encrypted icon and the size calculation below, which both read
    // panels_[ch].Params.
    StoreParams(ch, params.text);
    SetEncrypted(ch, panels_[ch].Params.Encrypted());
    const Reply open = co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
    SetFName(ch, name);
    if (IsOpenFailure(open.result)) {
        co_await OpenFailed(ch, name, open.text);
        co_return;
    }
    SetProgStatus(ch, open.text);  // the file stays open after the read-back

    // A negative size counts as 0. A partial last block is rounded up: 1000 bytes give 3 full
    // blocks plus 1, so 4 blocks or 1024 bytes are read.
    const std::int64_t size = std::max<std::int64_t>(panels_[ch].Params.FlashSize, 0);
    const std::int64_t blocks = size / 256 + (size % 256 != 0 ? 1 : 0);
    SetGaugeValue(ch, 0);
    SetGaugeMax(ch, static_cast<int>(blocks - 1));
    // The largest size accepted is 65535 blocks, 16776960 bytes. The test stands before the
    // allocation, so a larger size reserves no memory.
    if (blocks > kMaxBlocks) {
        // Does not fit the read-back area: refused before the first block.
        SetFName(ch, QStringLiteral("read flash error"));
        SetChannelStatus(ch, QStringLiteral(" read flash error"));
        co_await ThreeBeeps();
        co_return;
    }
    // Each run reads into its own area, so two panels never write one buffer at once.
    std::vector<std::uint8_t> area(static_cast<std::size_t>(blocks) * 256, 0);
    int address = 0;
    for (std::int64_t i = 0; i < blocks; ++i) {
        SetGaugeValue(ch, panels_[ch].GaugeValue + 1);
        // The area is never resized during the loop, so this pointer stays valid while the library
        // fills the block.
        std::uint8_t* block = area.data() + 256 * i;
        const Reply reply = co_await Lib(
            ch, [this, ch, block, address] { return library_.ReadBackChipF(ch, block, address); });
        if (reply.result != resOk) {
            // The area is kept on failure as well: a stop at block 2 leaves blocks 0 and 1 as read
            // and those after block 2 still zero.
            readBackBuffer_ = std::move(area);
            SetFName(ch, QStringLiteral("read flash error"));
            SetChannelStatus(ch, QStringLiteral(" read flash error"));
            co_await ThreeBeeps();
            co_return;
        }
        // Steps with i, so the chip address always equals the block's offset in the area: block 3
        // is read from 768 to offset 768.
        address += 256;
    }
    readBackBuffer_ = std::move(area);
    SetGaugeValue(ch, 0);
    SetFName(ch, QStringLiteral("read flash OK"));
    SetChannelStatus(ch, QStringLiteral(" read flash finish"));
}

// ---- EEprom ----

QCoro::Task<> TProgMain::readback1Click() {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    co_await ReadBackEEprom(ch);
    SetBusy(false);
    view_.Beep();
}

// Follows the same close and reopen path as the flash read, but needs no size from the parameters:
// one call reads a fixed 256 bytes from address 0.
QCoro::Task<> TProgMain::ReadBackEEprom(int ch) {
    SetBusy(true);
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!co_await ReadBackOpenStep(ch, name)) {
        co_return;
    }
    co_await Lib(ch, [this, ch] { return library_.CloseAfile(ch); });
    SetProgStatus(ch, text::kFileClosed);
    // The icon of the panel's own project; read its parameters when the panel has none.
    if (panels_[ch].ParamsKnown) {
        SetEncrypted(ch, panels_[ch].Params.Encrypted());
    } else {
        co_await RefreshParams(ch);
    }
    const Reply open = co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
    SetFName(ch, name);
    if (IsOpenFailure(open.result)) {
        co_await OpenFailed(ch, name, open.text);
        co_return;
    }
    SetProgStatus(ch, open.text);  // the file stays open after the read-back
    SetGaugeValue(ch, 0);
    SetGaugeMax(ch, 1);
    SetGaugeValue(ch, panels_[ch].GaugeValue + 1);
    std::vector<std::uint8_t> area(256, 0);
    std::uint8_t* data = area.data();
    const Reply reply =
        co_await Lib(ch, [this, ch, data] { return library_.ReadBackChipE(ch, data, 0, 256); });
    // Replaces the earlier read-back before the result is checked, so a failed read does not leave
    // older data in the buffer.
    readBackBuffer_ = std::move(area);
    if (reply.result != resOk) {
        SetFName(ch, QStringLiteral("read eeprom error"));
        SetChannelStatus(ch, QStringLiteral(" read eeprom error"));
        co_await ThreeBeeps();
        co_return;
    }
    SetGaugeValue(ch, 0);
    SetFName(ch, QStringLiteral("read eeprom OK"));
    SetChannelStatus(ch, QStringLiteral(" read eeprom finish"));
}

// ---- fuses ----

QCoro::Task<> TProgMain::ReadFuseBtnClick() {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    // Held until ShowFuses finishes, so the panel stays taken while the fuse values are on show.
    PanelHold hold(*this, ch);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!PanelGuard(ch)) {
        co_return;
    }
    co_await EnsureFileOpen(ch, name);
    // All selectors are read within one Lib call, and the array is returned by value, so the
    // worker shares no buffer with this coroutine.
    const auto values = co_await Lib(ch, [this, ch] {
        std::array<std::int32_t, 12> read{};
        for (std::size_t i = 0; i < read.size(); ++i) {
            read[i] = library_.GetFuses(ch, kFuseSelectors[i]).value;
        }
        return read;
    });
    FuseContents labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Two upper-case hex digits at least: 5 becomes ": $05" and 217 becomes ": $D9". Longer
        // values are not cut, and the unsigned cast shows -1 as FFFFFFFF.
        labels[i] =
            QStringLiteral(": $") + QString::number(static_cast<std::uint32_t>(values[i]), 16)
                                        .toUpper()
                                        .rightJustified(2, QLatin1Char('0'));
    }
    co_await view_.ShowFuses(labels);
}

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The overwrite marks and the file and chip block tests on ActiveChannel.
#include <array>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

using Buffer = std::array<std::uint8_t, 256>;

// The bytes a test compares, and its texts.
struct TestRow {
    // Compared from the start of the buffers, so it must not exceed their 256 bytes. The file
    // tests also use it as the transfer length.
    int count;
    const char* mismatch;
    const char* success;
};

// Indexed by the value of Area, so the rows must stay in the order Flash, EEprom, UserRow, here
// and in kChipTests.
constexpr std::array<TestRow, 3> kFileTests = {{
    {256, "File-Flash compare error", "File-Flash Up/Download test ok!"},
    {16, "EEprom compare error", "File-EEprom Up/Download test ok!"},
    {16, "File UserRow compare error", "File-UserRow Up/Download test ok!"},
}};

// Here count only bounds the comparison. ChipBlockTest passes its own length of 16 for the EEprom,
// and none for Flash and UserRow.
constexpr std::array<TestRow, 3> kChipTests = {{
    {256, "Flash compare error", "Flash Up/Download test ok!"},
    {16, "EEprom compare error", "EEprom Up/Download test ok!"},
    {256, "UserRow compare error", "UserRow Up/Download test ok!"},
}};

bool Same(const Buffer& a, const Buffer& b, int count) {
    return std::equal(a.begin(), a.begin() + count, b.begin());
}

}  // namespace

// ---- submenus and overwrite marks ----

void TProgMain::SetSubmenu(MenuItem flash, MenuItem eeprom, MenuItem userRow) {
    const auto& panel = panels_.at(activeChannel_);
    // Unknown or encrypted parameters disable all three items, whatever the sizes say. Otherwise
    // each item follows its own size: with FlashSize 32768 and EEpromSize 0, the flash item is
    // enabled and the EEprom item is not.
    const bool plain = panel.ParamsKnown && !panel.Params.Encrypted();
    SetMenu(flash, plain && panel.Params.FlashSize > 0);
    SetMenu(eeprom, plain && panel.Params.EEpromSize > 0);
    SetMenu(userRow, plain && panel.Params.UserRowSize > 0);
}

void TProgMain::OverwritemodesClick() {
    SetSubmenu(MenuItem::OverwriteFlash, MenuItem::OverwriteEEprom, MenuItem::OverwriteUserRow);
}

void TProgMain::FileBlockModesClick() {
    SetSubmenu(MenuItem::FileBlockTestF, MenuItem::FileBlockTestE, MenuItem::FileTestblockUsrRow);
}

void TProgMain::ChipBlockModesClick() {
    SetSubmenu(MenuItem::ChipBlockTestF, MenuItem::ChipBlockTestE, MenuItem::ChipBlockTestU);
}

// The marks belong to the menu, one set for all panels; the flag goes to ActiveChannel.
void TProgMain::ToggleOverwrite(MenuItem item, bool TChannelPanel::*flag) {
    // The new value is the inverse of the menu's mark, not of the panel's flag, so the flag
    // written always agrees with the mark just shown.
    const bool checked = !MenuChecked(item);
    SetChecked(item, checked);
    panels_.at(activeChannel_).*flag = checked;
}

void TProgMain::OverwriteFlashClick() {
    ToggleOverwrite(MenuItem::OverwriteFlash, &TChannelPanel::OverFlash);
}

void TProgMain::OverwriteEEpromClick() {
    ToggleOverwrite(MenuItem::OverwriteEEprom, &TChannelPanel::OverEEprom);
}

void TProgMain::OverwriteUserRowClick() {
    ToggleOverwrite(MenuItem::OverwriteUserRow, &TChannelPanel::OverUserRow);
}

// ---- file block tests ----

QCoro::Task<> TProgMain::FileBlockTestFClick() {
    co_await FileBlockTest(Area::Flash);
}
QCoro::Task<> TProgMain::FileBlockTestEClick() {
    co_await FileBlockTest(Area::EEprom);
}
QCoro::Task<> TProgMain::FileBlockTestUsrRow() {
    co_await FileBlockTest(Area::UserRow);
}

// Reads a block through the library into a, changes its first byte, sends it down, reads it again
// into b and compares the two. Nothing here writes the earlier contents back.
QCoro::Task<> TProgMain::FileBlockTest(Area area) {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    // Both buffers live in the coroutine frame, so the pointers given to the library stay valid
    // while each call is awaited.
    Buffer a{};
    Buffer b{};
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    co_await EnsureFileOpen(ch, name);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        SetBusy(false);
        co_await ParamUploadFailed(name);
        co_return;
    }
    StoreParams(ch, params.text);
    // Only EEprom and user row are tested for a size; the flash test goes on without this check.
    // The sizes come from the StoreParams call just before.
    if (area != Area::Flash && (area == Area::EEprom ? panels_[ch].Params.EEpromSize
                                                     : panels_[ch].Params.UserRowSize) <= 0) {
        SetBusy(false);
        view_.Beep();
        co_await view_.ShowErrorBox((area == Area::EEprom ? QStringLiteral("no EEprom in ")
                                                          : QStringLiteral("no UserRow in ")) +
                                    name + QStringLiteral(" !"));
        co_return;
    }
    co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });

    const TestRow& row = kFileTests.at(static_cast<std::size_t>(area));
    const int address = area == Area::Flash ? FlashBlockAddress(panels_[ch].Params.FlashSize) : 0;
    const int count = row.count;
    // Shared by the first read and the read-back, so both use the same area, address and length;
    // otherwise the comparison would mean nothing.
    auto up = [this, ch, area, address, count](std::uint8_t* data) {
        switch (area) {
            case Area::Flash:
                return library_.UpFileBlockF(ch, data, address, count);
            case Area::EEprom:
                return library_.UpFileBlockE(ch, data, address, count);
            case Area::UserRow:
                break;
        }
        return library_.UpFileBlockU(ch, data, address, count);
    };
    Reply reply = co_await Lib(ch, [&] { return up(a.data()); });
    if (reply.result == resOk) {
        // A known first byte shows whether the download took effect. If the block began with 0x00,
        // a[0] becomes 0x55; a download that changed nothing reads back 0x00 and the comparison
        // fails.
        a[0] = area == Area::UserRow ? 0xBB : 0x55;
        reply = co_await Lib(ch, [&] {
            switch (area) {
                case Area::Flash:
                    return library_.DownFileBlockF(ch, a.data(), address, count);
                case Area::EEprom:
                    return library_.DownFileBlockE(ch, a.data(), address, count);
                case Area::UserRow:
                    break;
            }
            return library_.DownFileBlockU(ch, a.data(), address, count);
        });
    }
    // Each step runs only after the one before it succeeded, so reply still holds the first
    // failure and its text when it is tested below.
    if (reply.result == resOk) {
        reply = co_await Lib(ch, [&] { return up(b.data()); });
    }
    if (reply.result != resOk) {
        SetStatus(reply.text);
        view_.Beep();
        co_return;
    }
    if (!Same(a, b, count)) {
        SetStatus(QLatin1String(row.mismatch));
        if (area != Area::Flash) {
            view_.Beep();
        }
        co_return;
    }
    view_.Beep();
    SetStatus(QLatin1String(row.success));
}

// ---- chip block tests ----

QCoro::Task<> TProgMain::ChipBlockTestFClick() {
    co_await ChipBlockTest(Area::Flash);
}
QCoro::Task<> TProgMain::ChipBlockTestEClick() {
    co_await ChipBlockTest(Area::EEprom);
}
QCoro::Task<> TProgMain::ChipBlockTestUsrRow() {
    co_await ChipBlockTest(Area::UserRow);
}

// Same pattern as FileBlockTest, but with the chip's memory: read into a, change a, program it,
// read back into b and compare. The chip keeps the test data, as the earlier contents are not
// restored.
QCoro::Task<> TProgMain::ChipBlockTest(Area area) {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    Buffer a{};
    Buffer b{};
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    co_await EnsureFileOpen(ch, name);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        if (area != Area::Flash) {
            SetBusy(false);
        }
        co_await ParamUploadFailed(name);
        co_return;
    }
    if (area == Area::Flash) {
        StoreParams(ch, params.text);
    } else {
        StoreParams(ch, params.text);
        if ((area == Area::EEprom ? panels_[ch].Params.EEpromSize
                                  : panels_[ch].Params.UserRowSize) <= 0) {
            SetBusy(false);
            view_.Beep();
            co_await view_.ShowErrorBox((area == Area::EEprom ? QStringLiteral("no EEprom in ")
                                                              : QStringLiteral("no UserRow in ")) +
                                        name + QStringLiteral(" !"));
            co_return;
        }
    }
    co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });

    const TestRow& row = kChipTests.at(static_cast<std::size_t>(area));
    // Used by the flash calls only; the EEprom and user row calls pass 0 themselves.
    const int address = area == Area::Flash ? FlashBlockAddress(panels_[ch].Params.FlashSize) : 0;
    auto read = [this, ch, area, address](std::uint8_t* data) {
        switch (area) {
            case Area::Flash:
                return library_.ReadBackChipF(ch, data, address);
            case Area::EEprom:
                return library_.ReadBackChipE(ch, data, 0, 16);
            case Area::UserRow:
                break;
        }
        return library_.ReadBackChipU(ch, data, 0);
    };
    Reply reply = co_await Lib(ch, [&] { return read(a.data()); });
    if (reply.result == resOk) {
        // An erased flash byte is 0xFF and can take 0x55 without another erase, so only those
        // bytes change and the rest are sent with the value just read. FF 0C FF becomes 55 0C 55;
        // a block without any FF is sent as it was.
        if (area == Area::Flash) {
            for (auto& byte : a) {
                if (byte == 0xFF) {
                    byte = 0x55;
                }
            }
        } else {
            // The data just read is replaced by a count from 0x00 to 0xFF, so neighbouring bytes
            // differ and a shifted block would not match. The EEprom call sends only the first 16,
            // 0x00 to 0x0F.
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = static_cast<std::uint8_t>(i);
            }
        }
        reply = co_await Lib(ch, [&] {
            switch (area) {
                case Area::Flash:
                    return library_.DownProgBlockF(ch, a.data(), address);
                case Area::EEprom:
                    return library_.DownProgBlockE(ch, a.data(), 0, 16);
                case Area::UserRow:
                    break;
            }
            return library_.DownProgBlockU(ch, a.data(), 0);
        });
    }
    if (reply.result == resOk) {
        reply = co_await Lib(ch, [&] { return read(b.data()); });
    }
    if (reply.result != resOk) {
        SetStatus(reply.text);
        SetProgStatus(ch, reply.text);
        view_.Beep();
        co_return;
    }
    // The count matters for the EEprom: a is filled to 256 bytes, but only 16 were sent and asked
    // back. From a[16], which holds 0x10, the buffers have no reason to agree.
    if (!Same(a, b, row.count)) {
        SetStatus(QLatin1String(row.mismatch));
        view_.Beep();
        co_return;
    }
    // Here reply is that of the read-back, the last call made, so the panel shows its text while
    // the status line shows the test's own result.
    SetProgStatus(ch, reply.text);
    SetStatus(QLatin1String(row.success));
    view_.Beep();
}

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The single-channel cycles and jobs of the menu, and program EEprom and user row.
#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

// ---- single-channel operations ----

namespace {

// Runs one menu operation on the active channel. The click handlers only name an operation or an
// area; SingleChannelOp and ProgAreaItem check the channel, get a file name, mark the station
// busy, open the file and call the library through Lib. Where the call starts a cycle, its reply
// goes to FollowStart; otherwise the panel returns to idle at once.
struct SingleRow {
    const char* suffix;
    const char* label;
    TPanelState working;
    // True when the library call only starts the work and its reply goes to FollowStart; false
    // when the reply is already the final result.
    bool cycle;
};

}  // namespace

QCoro::Task<> TProgMain::VerifyDevItemClick() {
    co_await SingleChannelOp(SingleOp::Verify);
}
QCoro::Task<> TProgMain::verifyFlashItemClick() {
    co_await SingleChannelOp(SingleOp::VerifyFlash);
}
QCoro::Task<> TProgMain::eraDevItemClick() {
    co_await SingleChannelOp(SingleOp::Erase);
}
QCoro::Task<> TProgMain::progFlashItemClick() {
    co_await SingleChannelOp(SingleOp::ProgFlash);
}
QCoro::Task<> TProgMain::progFuseItemClick() {
    co_await SingleChannelOp(SingleOp::Fuses);
}
QCoro::Task<> TProgMain::progLockItemClick() {
    co_await SingleChannelOp(SingleOp::Locks);
}
QCoro::Task<> TProgMain::checkDevItemClick() {
    co_await SingleChannelOp(SingleOp::Check);
}

QCoro::Task<> TProgMain::SingleChannelOp(SingleOp op) {
    // Indexed by the value of SingleOp, so the rows must keep the order of that enum; at() throws
    // for a value beyond the seven rows.
    static const std::array<SingleRow, 7> rows = {{
        {" verify", "verify", TPanelState::psVerify, true},
        {" verify", "verify", TPanelState::psVerify, true},
        {" erase", "erase", TPanelState::psErase, false},
        {" programming", "programming", TPanelState::psProgram, true},
        {" check device", "check device", TPanelState::psCheck, false},
        {" check device", "check device", TPanelState::psCheck, false},
        {" check device", "check device", TPanelState::psCheck, false},
    }};
    const SingleRow& row = rows.at(static_cast<std::size_t>(op));
    // Copied because the active channel may change while this coroutine is suspended; every later
    // step must stay on the channel it began with.
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    // Lives in the coroutine frame, so it spans every co_await below and ends with whichever
    // co_return is taken.
    PanelHold hold(*this, ch);
    const QString name = FileForOperation(ch);
    // Leaves before SetBusy(true), so there is no busy state to undo.
    if (name.isEmpty()) {
        co_return;
    }
    SetBusy(true);
    // Used again after several co_awaits, so the elements of panels_ must not move in the
    // meantime.
    auto& panel = panels_[ch];
    // Flash programming opens the file before the panel's state changes. The other operations set
    // the state first, so for a verify or an erase the LED can already blink while the file is
    // being opened.
    if (op == SingleOp::ProgFlash) {
        co_await EnsureFileOpen(ch, name);
    }
    SetChannelStatus(ch, QLatin1String(row.suffix));
    SetProgStatus(ch, QLatin1String(row.label));
    panel.State = row.working;
    if (op != SingleOp::ProgFlash) {
        co_await EnsureFileOpen(ch, name);
    }
    const Reply reply = co_await Lib(ch, [this, ch, op] {
        switch (op) {
            case SingleOp::Verify:
                return library_.VerifyDevice(ch);
            case SingleOp::VerifyFlash:
                return library_.VerifyFlashOnly(ch);
            case SingleOp::Erase:
                return library_.EraseDeviceX(ch);
            case SingleOp::ProgFlash:
                return library_.ProgFlash(ch);
            case SingleOp::Fuses:
                return library_.ProgFuses(ch);
            case SingleOp::Locks:
                return library_.ProgLockBits(ch);
            case SingleOp::Check:
                break;
        }
        return library_.CheckDevice(ch);
    });
    SetProgStatus(ch, reply.text);
    // These three errors still get the target voltage added, like a good result; any other result
    // shows the library's text alone. A text "ok" with voltage "5.0" becomes "ok 5.0V".
    if (op == SingleOp::Check && (reply.result == resOk || reply.result == SignatureErr ||
                                  reply.result == ProtectedErr || reply.result == NotEmptyErr)) {
        const ValueReply volt = co_await Lib(ch, [this, ch] { return library_.GetTargVolt(ch); });
        SetProgStatus(ch, reply.text + QStringLiteral(" ") + volt.reply.text + QStringLiteral("V"));
    }
    // A cycle keeps the station busy beyond this handler; Timer1Timer clears that once no panel is
    // running. Without a cycle nothing else follows the operation, so state and busy are reset
    // here.
    if (row.cycle) {
        FollowStart(ch, reply, row.working);
    } else {
        panel.State = TPanelState::psIdle;
        SetBusy(false);
    }
}

// ---- program EEprom, program user row ----

QCoro::Task<> TProgMain::progEEpromItemClick() {
    co_await ProgAreaItem(Area::EEprom);
}

QCoro::Task<> TProgMain::programUserRowClick() {
    co_await ProgAreaItem(Area::UserRow);
}

// Loads the file's parameters before starting anything, so that a file without the wanted area is
// refused while the device is still untouched.
QCoro::Task<> TProgMain::ProgAreaItem(Area area) {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    const QString name = FileForOperation(ch);
    if (name.isEmpty()) {
        co_return;
    }
    SetBusy(true);
    co_await EnsureFileOpen(ch, name);
    // The name can be captured by reference because it lives in this coroutine's frame, which
    // waits here until the call is done.
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        // Busy is cleared before the error is awaited, so the station is not held busy while the
        // message is open.
        SetBusy(false);
        co_await ParamUploadFailed(name);
        co_return;
    }
    StoreParams(ch, params.text);
    const bool eeprom = area == Area::EEprom;
    // Reads the sizes StoreParams has just filled in, so it must come after it. An EEpromSize of 0
    // ends here with "no EEprom in <name> !".
    if ((eeprom ? panels_[ch].Params.EEpromSize : panels_[ch].Params.UserRowSize) <= 0) {
        SetBusy(false);
        view_.Beep();
        co_await view_.ShowErrorBox(
            (eeprom ? QStringLiteral("no EEprom in ") : QStringLiteral("no UserRow in ")) + name +
            QStringLiteral(" !"));
        co_return;
    }
    co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
    SetFName(ch, name);
    auto& panel = panels_[ch];
    if (eeprom) {
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
        panel.State = TPanelState::psProgram;
        const Reply start = co_await Lib(ch, [this, ch] { return library_.ProgEEprom(ch); });
        SetProgStatus(ch, start.text);
        FollowStart(ch, start, TPanelState::psProgram);
        co_return;
    }
    // Unlike the EEprom branch, this one shows " programming" as the channel status only after the
    // library accepts the start, so a refused start never shows it.
    const Reply start = co_await Lib(ch, [this, ch] { return library_.ProgUsrRow(ch); });
    if (start.result == resOk) {
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
    }
    SetProgStatus(ch, start.text);
    FollowStart(ch, start, TPanelState::psProgram);
}

}  // namespace tavox::station

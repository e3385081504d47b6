// The channel popup menu: its enabling, program device with its overwrite blocks, Program All
// and the single-channel cycles and jobs.
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

std::vector<std::uint8_t> Bytes(const char* text) {
    const std::string s(text);
    return {s.begin(), s.end()};
}

// Program All: a refused start closes the file and leaves the panel idle.
bool StartRefused(std::int32_t result) {
    return result == progTimeOutErr || result == PwrDownErr || result == SignatureErr ||
           result == VerifyErr || result == FileErr;
}

}  // namespace

// ---- the popup ----

void TProgMain::FileList0ContextPopup(int ch) {
    activeChannel_ = ch;
    const auto& panel = panels_.at(ch);
    const bool plain = !panel.EncrBMP;
    const bool ready = panel.State == TPanelState::psIdle && panel.FileIndex >= 0;
    for (MenuItem item : {MenuItem::checkFileItem, MenuItem::delFileItem, MenuItem::progdeviceItem,
                          MenuItem::ReadbackFuses1, MenuItem::eraDevItem, MenuItem::checkDevItem}) {
        SetMenu(item, ready);
    }
    for (MenuItem item :
         {MenuItem::VerifyDevItem, MenuItem::progFuseItem, MenuItem::progLockItem,
          MenuItem::ChipBlockModes, MenuItem::FileBlockModes, MenuItem::Overwritemodes}) {
        SetMenu(item, ready && plain);
    }
    SetMenu(MenuItem::progFlashItem, ready && plain && parmList_.FlashSize > 0);
    SetMenu(MenuItem::verifyFlashItem, ready && plain && parmList_.FlashSize > 0);
    SetMenu(MenuItem::progEEpromItem, ready && plain && parmList_.EEpromSize > 0);
    SetMenu(MenuItem::programUserRow, ready && plain && parmList_.UserRowSize > 0);
    const bool loadable = panel.State == TPanelState::psMemError ||
                          panel.State == TPanelState::psIdle || panel.State == TPanelState::psCheck;
    SetMenu(MenuItem::downloadItem, loadable && !chosenFile_.isEmpty());
    view_.ShowPopupMenu(ch);
}

// ---- program device ----

QCoro::Task<> TProgMain::progdeviceItemClick() {
    co_await ProgFlashClick(activeChannel_);
}

QCoro::Task<> TProgMain::ProgFlashClick(int ch) {
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!PanelGuard(ch)) {
        co_return;
    }
    SetBusy(true);
    auto& panel = panels_[ch];
    int flashAddress = 0;
    if (panel.OverFlash) {
        const Reply params =
            co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
        if (params.result != resOk) {
            SetBusy(false);
            co_await ParamUploadFailed(name);
            co_return;
        }
        StoreParams(params.text);
        flashAddress = FlashBlockAddress(parmList_.FlashSize);
    }

    Reply open = co_await Lib(ch, [this, ch] { return library_.GetFileState(ch); });
    if (open.result == invFName) {
        open = co_await Lib(ch, [this, ch, &name] {
            library_.CloseAfile(ch);
            return library_.OpenAfile(ch, name);
        });
        SetFName(ch, name);
    }
    if (open.result != resOk) {
        co_await Lib(ch, [this, ch] { return library_.CloseAfile(ch); });
        SetBusy(false);
        SetProgStatus(ch, text::kError);
        view_.Beep();
        co_await view_.ShowErrorBox(name + QStringLiteral(": ") + open.text);
        co_return;
    }

    // Pending overwrite blocks; a refused block does not stop the cycle.
    const bool flash = panel.OverFlash;
    const bool eeprom = panel.OverEEprom;
    const bool userRow = panel.OverUserRow;
    if (flash || eeprom || userRow) {
        co_await Lib(ch, [this, ch, flash, eeprom, userRow, flashAddress] {
            if (flash) {
                library_.DownOverBlockF(ch, Bytes("Flash Overwrite"), flashAddress);
            }
            if (eeprom) {
                library_.DownOverBlockE(ch, Bytes("EEprom Overwrite"), 16);
            }
            if (userRow) {
                library_.DownOverBlockU(ch, Bytes("UsrRow Overwrite"), 32);
            }
            return 0;
        });
    }

    SetChannelStatus(ch, QStringLiteral(" programming"));
    SetProgStatus(ch, text::kProgramming);
    panel.State = TPanelState::psProgram;
    const Reply start = co_await Lib(ch, [this, ch] { return library_.ProgDevice(ch); });
    SetTimer1(true);
    SetProgStatus(ch, start.text);
    panel.State = TPanelState::psProgram;
    SetGaugeMax(ch, 16);

    SetChecked(MenuItem::OverwriteFlash, false);
    SetChecked(MenuItem::OverwriteEEprom, false);
    SetChecked(MenuItem::OverwriteUserRow, false);
    panel.OverFlash = panel.OverEEprom = panel.OverUserRow = false;
}

// ---- Program All ----

QCoro::Task<> TProgMain::ProgAllBtnClick() {
    SetTimer1(false);

    // What one channel's start did on the programmer.
    struct Start {
        int ch = 0;
        QString name;
        bool opened = false;
        Reply open;
        Reply start;
    };
    // The panels allowed to start run their library steps at once; the outcomes are shown in
    // panel order.
    std::vector<std::unique_ptr<PanelHold>> holds;
    std::vector<QCoro::Task<Start>> starts;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const QString name = SelectedFile(ch);
        if (name.isEmpty()) {
            continue;
        }
        if (!Available(ch)) {
            continue;
        }
        SetGaugeValue(ch, 0);
        const TPanelState state = panels_[ch].State;
        if (state == TPanelState::psMemError) {
            SetChannelStatus(ch, text::kMemoryError);
            continue;
        }
        if (state == TPanelState::psDownload || state == TPanelState::psProgram) {
            SetChannelStatus(ch, text::kBusy);
            continue;
        }
        if (state != TPanelState::psIdle) {
            continue;
        }
        holds.push_back(std::make_unique<PanelHold>(*this, ch));
        Start plan{ch, name, false, {}, {}};
        starts.push_back(Lib(ch, [this, plan]() mutable {
            const int c = plan.ch;
            if (library_.GetFileState(c).result == invFName) {
                library_.CloseAfile(c);
                plan.opened = true;
                plan.open = library_.OpenAfile(c, plan.name);
                if (plan.open.result != resOk) {
                    library_.CloseAfile(c);
                    return plan;
                }
            }
            plan.start = library_.ProgDevice(c);
            if (StartRefused(plan.start.result)) {
                library_.CloseAfile(c);
            }
            return plan;
        }));
    }

    bool started = false;
    for (auto& task : starts) {
        const Start done = co_await std::move(task);
        const int ch = done.ch;
        if (done.opened) {
            SetFName(ch, done.name);
            if (done.open.result != resOk) {
                SetBusy(false);
                SetProgStatus(ch, done.open.text);
                view_.Beep();
                co_await view_.ShowErrorBox(done.name + QStringLiteral(": ") + done.open.text);
                continue;
            }
        }
        SetProgStatus(ch, done.start.text);
        if (StartRefused(done.start.result)) {
            continue;
        }
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
        panels_[ch].State = TPanelState::psProgram;
        started = true;
    }

    if (started) {
        SetBusy(true);
        SetTimer1(true);
        SetMainButton(MainButton::ProgAllBtn, false);
        SetMainButton(MainButton::SearchBtn, false);
        SetMainButton(MainButton::LdPackFileBtn, false);
    } else {
        // Cycles started before keep being followed.
        for (const auto& panel : panels_) {
            if (IsRunning(panel.State)) {
                SetTimer1(true);
                break;
            }
        }
    }
}

// ---- single-channel operations ----

namespace {

struct SingleRow {
    const char* suffix;
    const char* label;
    TPanelState working;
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
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!PanelGuard(ch)) {
        co_return;
    }
    SetBusy(true);
    auto& panel = panels_[ch];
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
    if (op == SingleOp::Check && (reply.result == resOk || reply.result == SignatureErr ||
                                  reply.result == ProtectedErr || reply.result == NotEmptyErr)) {
        const ValueReply volt = co_await Lib(ch, [this, ch] { return library_.GetTargVolt(ch); });
        SetProgStatus(ch, reply.text + QStringLiteral(" ") + volt.reply.text + QStringLiteral("V"));
    }
    if (row.cycle) {
        SetTimer1(true);
        panel.State = row.working;
        SetGaugeMax(ch, 16);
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

QCoro::Task<> TProgMain::ProgAreaItem(Area area) {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    if (!PanelGuard(ch)) {
        co_return;
    }
    SetBusy(true);
    co_await EnsureFileOpen(ch, name);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        SetBusy(false);
        co_await ParamUploadFailed(name);
        co_return;
    }
    SetProgStatus(ch, text::kFileClosed);
    StoreParams(params.text);
    const bool eeprom = area == Area::EEprom;
    if ((eeprom ? parmList_.EEpromSize : parmList_.UserRowSize) <= 0) {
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
        SetTimer1(true);
        SetProgStatus(ch, start.text);
        panel.State = TPanelState::psProgram;
        SetGaugeMax(ch, 16);
        co_return;
    }
    const Reply start = co_await Lib(ch, [this, ch] { return library_.ProgUsrRow(ch); });
    if (start.result == resOk) {
        SetTimer1(true);
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
        panel.State = TPanelState::psProgram;
    }
    SetProgStatus(ch, start.text);
    SetGaugeMax(ch, 16);
    if (start.result != resOk) {
        SetBusy(false);
    }
}

}  // namespace tavox::station

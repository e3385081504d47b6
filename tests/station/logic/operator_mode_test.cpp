// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Operator mode: what the station refuses and greys while locked, an engineer's unlock and its
// end on the station's clock, the records of both, and the login checked by a PAM stack of the
// test's own (pam_permit and pam_deny: no real password anywhere).
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <qcoro/qcorotask.h>

#include "fingerprint/release_fingerprint.h"
#include "logic/engineer_login.h"
#include "logic/operator_mode.h"
#include "logic/record_writer.h"
#include "record_store.h"
#include "station_fixture.h"

namespace tavox::station::test {
namespace {

using line::Operation;
using namespace std::chrono_literals;

std::string OwnLogin() {
    const passwd* self = ::getpwuid(::getuid());
    return self == nullptr ? std::string() : self->pw_name;
}

std::string OwnPrimaryGroup() {
    const passwd* self = ::getpwuid(::getuid());
    const group* primary = self == nullptr ? nullptr : ::getgrgid(self->pw_gid);
    return primary == nullptr ? std::string() : primary->gr_name;
}

// A station user outside the group "tavox-eng".
line::EngineerRule OperatorRule() {
    line::EngineerRule rule;
    rule.group = "tavox-eng";
    rule.groupKnown = true;
    rule.user = "op1";
    rule.engineer = false;
    return rule;
}

// Accepts "alice" with "right"; the password it saw is kept for the test to look at.
LoginVerdict AliceOnly(EngineerLogin& request, const std::string& group) {
    const bool right = request.login == "alice" && request.password == "right";
    request.password.clear();
    if (!right)
        return {false, "login or password not accepted"};
    return {group == "tavox-eng", group == "tavox-eng" ? "" : "alice is not a member"};
}

class OperatorModeTest : public StationTest {
  protected:
    void StartLocked(OperatorMode::LoginCheck check = AliceOnly) {
        UseBench("[" + Programmer({Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"})}) +
                 "]");
        mode_ = std::make_unique<OperatorMode>(OperatorRule(), stationClock_, records_.get(),
                                               std::move(check));
        main_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_, stationClock_,
                                            records_.get(), mode_.get());
        main_->Start();
        Search();
    }
    QString Unlock(const QString& login, const QString& password) {
        return QCoro::waitFor(main_->Unlock(login, password));
    }
    QString Refusal(Operation operation) const { return mode_->Refusal(operation); }

    std::unique_ptr<RecordWriter> records_;
    std::unique_ptr<OperatorMode> mode_;
};

// Each engineering handler, reached while locked (as a greyed control never is): refused in
// the status bar with a beep, nothing asked of the programmer or the operator.
TEST_F(OperatorModeTest, LockedRefusesEachEngineeringOperation) {
    StartLocked();
    struct Case {
        const char* what;
        Operation operation;
        std::function<QCoro::Task<>()> handler;
    };
    TProgMain& m = *main_;
    const Case cases[] = {
        {"download", Operation::download, [&] { return m.DownloadProject(0); }},
        {"delete", Operation::remove, [&] { return m.DeleteCardFile(); }},
        {"erase", Operation::erase, [&] { return m.EraseDevice(); }},
        {"fuses alone", Operation::fuses, [&] { return m.ProgramFuses(); }},
        {"lock bits alone", Operation::lockBits, [&] { return m.ProgramLockBits(); }},
        {"file block test", Operation::blockTests, [&] { return m.TestFlashFileBlock(); }},
        {"chip block test", Operation::blockTests, [&] { return m.TestEEpromChipBlock(); }},
        {"user row block test", Operation::blockTests, [&] { return m.TestUserRowFileBlock(); }},
        {"serial settings", Operation::serialSettings, [&] { return m.ChooseSerialSettings(); }},
        {"project file", Operation::projectSettings, [&] { return m.ChooseProjectFile(); }},
    };
    view_.fileToChoose = QString::fromStdString(Pack({.file = "New.pack"}));
    m.OpenChannelMenu(0);
    for (const Case& c : cases) {
        const qsizetype from = view_.log.size();
        Run(c.handler());
        EXPECT_EQ(view_.status, Refusal(c.operation)) << c.what;
        EXPECT_EQ(view_.LogSince(from),
                  (QStringList{QStringLiteral("status: ") + Refusal(c.operation),
                               QStringLiteral("beep")}))
            << c.what;
        EXPECT_EQ(Panel(0).State, TPanelState::psIdle) << c.what;
    }
    EXPECT_EQ(Shown(0).files,
              (QStringList{QStringLiteral("Alpha.pack"), QStringLiteral("Beta.pack")}));
    EXPECT_TRUE(view_.filterAsked.isEmpty());
    EXPECT_TRUE(view_.serialSettingsShown.empty());

    // An overwrite mark clicked stays as it was.
    main_->ToggleOverwriteFlash();
    EXPECT_FALSE(main_->MenuChecked(MenuItem::OverwriteFlash));
    EXPECT_FALSE(view_.Checked(MenuItem::OverwriteFlash));
    EXPECT_EQ(view_.status, Refusal(Operation::overwriteModes));
    EXPECT_TRUE(Refusal(Operation::download)
                    .startsWith("download is an engineering step: only members of tavox-eng"));
}

// The production steps stay: search, Prog, Program All, verify, the read-only views.
TEST_F(OperatorModeTest, LockedRunsEachProductionOperation) {
    StartLocked();
    struct Case {
        const char* what;
        std::function<QCoro::Task<>()> handler;
    };
    TProgMain& m = *main_;
    const Case cases[] = {
        {"search", [&] { return m.SearchProgrammers(); }},
        {"check the card file", [&] { return m.CheckCardFile(0); }},
        {"read the fuses", [&] { return m.ReadFuses(); }},
        {"verify", [&] { return m.VerifyDevice(); }},
        {"prog", [&] { return m.StartProgramming(0); }},
        {"program all", [&] { return m.ProgramAll(); }},
    };
    m.OpenChannelMenu(0);
    Select(0, 0);
    for (const Case& c : cases) {
        Run(c.handler());
        EXPECT_FALSE(view_.status.contains(QStringLiteral("engineering step"))) << c.what;
        PollUntilStopped();
    }
    // Prog and Program All programmed the board.
    EXPECT_EQ(view_.Count(QStringLiteral("label 0: operation successful")), 2);
}

// Greyed while locked whatever the operations ask; an unlock gives each the state it would
// have had, a lock greys them again. The production controls never change.
TEST_F(OperatorModeTest, EngineeringControlsGreyedWhileLocked) {
    StartLocked();
    EXPECT_FALSE(view_.Main(MainButton::LdPackFileBtn));
    main_->OpenChannelMenu(0);
    for (const MenuItem item :
         {MenuItem::eraDevItem, MenuItem::progFuseItem, MenuItem::progLockItem,
          MenuItem::delFileItem, MenuItem::FileBlockModes, MenuItem::ChipBlockModes,
          MenuItem::Overwritemodes}) {
        EXPECT_FALSE(view_.Enabled(item)) << static_cast<int>(item);
    }
    EXPECT_TRUE(view_.Enabled(MenuItem::progdeviceItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::VerifyDevItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::ReadbackFuses1));

    ASSERT_EQ(Unlock(QStringLiteral("alice"), QStringLiteral("right")), QString());
    EXPECT_TRUE(view_.Main(MainButton::LdPackFileBtn));
    EXPECT_TRUE(view_.Enabled(MenuItem::eraDevItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::delFileItem));
    view_.fileToChoose = QString::fromStdString(Pack({.file = "New.pack"}));
    Run(main_->ChooseProjectFile());
    EXPECT_TRUE(Shown(0).Button(PanelButton::DnLdBtn));

    main_->Lock();
    EXPECT_FALSE(Shown(0).Button(PanelButton::DnLdBtn));
    EXPECT_FALSE(view_.Main(MainButton::LdPackFileBtn));
    EXPECT_FALSE(view_.Enabled(MenuItem::eraDevItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::progdeviceItem));
}

// An unlock lasts its time on the station's clock; every unlock, refused unlock and lock is a
// record with who and where.
TEST_F(OperatorModeTest, UnlockRunsOutAndEachStepIsRecorded) {
    const std::string db = "sqlite:" + (dir_ / "line.db").string();
    records_ = std::make_unique<RecordWriter>([db] { return store::OpenStore(db); },
                                              [](const QString&) {}, dir_ / "spool");
    StartLocked();
    EXPECT_EQ(mode_->StateText(),
              QStringLiteral("Operator mode: engineering steps locked; an engineer unlocks them"));

    EXPECT_EQ(Unlock(QStringLiteral("alice"), QStringLiteral("wrong")),
              QStringLiteral("login or password not accepted"));
    EXPECT_TRUE(mode_->Locked());
    EXPECT_EQ(view_.status, QStringLiteral("not unlocked: login or password not accepted"));

    ASSERT_EQ(Unlock(QStringLiteral("alice"), QStringLiteral("right")), QString());
    const std::chrono::milliseconds unlockedAt = stationClock_.Now();
    EXPECT_FALSE(mode_->Locked());
    EXPECT_EQ(mode_->UnlockedBy(), "alice");
    EXPECT_EQ(mode_->StateText(), QStringLiteral("Unlocked by alice: 15 min left"));
    const std::string downloaded = Pack({.file = "New.pack"});
    view_.fileToChoose = QString::fromStdString(downloaded);
    Run(main_->ChooseProjectFile());
    Run(main_->DownloadProject(0));
    main_->OpenChannelMenu(0);
    Select(0, 0);
    Run(main_->DeleteCardFile());
    Select(0, 0);
    Run(main_->EraseDevice());
    EXPECT_NE(view_.status, Refusal(Operation::erase));
    PollUntilStopped();

    // The steps took some of the time.
    clock_->SleepFor(std::chrono::milliseconds(unlockedAt + 14min + 59s - stationClock_.Now()));
    main_->ExpireUnlock();
    EXPECT_FALSE(mode_->Locked());
    EXPECT_EQ(mode_->StateText(), QStringLiteral("Unlocked by alice: 1 min left"));
    clock_->SleepFor(1s);
    EXPECT_TRUE(mode_->Locked());  // refused from this moment, before the timer sees it
    EXPECT_TRUE(mode_->Allows(Operation::program));
    main_->ExpireUnlock();
    EXPECT_FALSE(mode_->UnlockedBy());
    Run(main_->EraseDevice());
    EXPECT_EQ(view_.status, Refusal(Operation::erase));

    ASSERT_EQ(Unlock(QStringLiteral("alice"), QStringLiteral("right")), QString());
    main_->Lock();
    EXPECT_TRUE(mode_->Locked());

    ASSERT_TRUE(records_->WaitIdle(5s));
    struct Seen {
        std::string action;
        bool passed;
        std::string text;
    };
    const Seen expected[] = {
        {"unlock", false, "login or password not accepted"},
        {"unlock", true, "unlocked for 15 min"},
        {"lock", true, "the unlock ran out"},
        {"unlock", true, "unlocked for 15 min"},
        {"lock", true, "locked"},
    };
    std::vector<store::ProductionRecord> audit;
    for (const store::ProductionRecord& r : store::OpenStore(db)->Records({})) {
        if (r.action == "unlock" || r.action == "lock")
            audit.push_back(r);
    }
    ASSERT_EQ(audit.size(), std::size(expected));
    for (std::size_t i = 0; i < audit.size(); ++i) {
        EXPECT_EQ(audit[i].action, expected[i].action) << i;
        EXPECT_EQ(audit[i].passed, expected[i].passed) << i;
        EXPECT_EQ(audit[i].text, expected[i].text) << i;
        EXPECT_EQ(audit[i].operatorLogin, "alice") << i;
        EXPECT_FALSE(audit[i].station.empty()) << i;
        EXPECT_FALSE(audit[i].started.empty()) << i;
        EXPECT_NE(audit[i].data.find("\"station_user\":\"op1\""), std::string::npos)
            << audit[i].data;
        EXPECT_EQ(audit[i].data.find("right"), std::string::npos) << "no password kept";
    }
    // The engineering steps the engineer ran are records too, with the file they were for.
    std::map<std::string, std::string> steps;  // action -> project
    for (const store::ProductionRecord& r : store::OpenStore(db)->Records({})) {
        if (r.action != "unlock" && r.action != "lock")
            steps[r.action] = r.project;
        // The download names the PC file by its SHA-256, as tavox's does.
        if (r.action == "download") {
            std::string unread;
            const auto sha = line::FileSha256(downloaded, unread);
            ASSERT_TRUE(sha) << unread;
            EXPECT_EQ(r.data, "{\"file_sha256\":\"" + *sha + "\"}");
        }
    }
    EXPECT_EQ(steps,
              (std::map<std::string, std::string>{
                  {"erase", "Beta.pack"}, {"download", "New.pack"}, {"delete", "Alpha.pack"}}));
}

// Without operator mode (an engineer, or no group named) nothing is refused or greyed.
TEST_F(OperatorModeTest, AnEngineerIsNeverLocked) {
    line::EngineerRule rule = OperatorRule();
    rule.engineer = true;
    const OperatorMode mode(rule, stationClock_);
    EXPECT_FALSE(mode.Applies());
    EXPECT_FALSE(mode.Locked());
    EXPECT_TRUE(mode.Allows(Operation::download));
    EXPECT_EQ(mode.StateText(), QString());
}

// The login through a PAM stack set up for the test: one service that lets every login in,
// one that lets none in. The password is wiped whatever the outcome.
TEST(EngineerLoginPam, ChecksThroughTheServiceAndTheGroup) {
    const std::string self = OwnLogin();
    const std::string own = OwnPrimaryGroup();
    ASSERT_FALSE(self.empty());
    ASSERT_FALSE(own.empty());
    struct Case {
        const char* what;
        const char* service;
        std::string login;
        std::string group;
        bool accepted;
        std::string reason;
    };
    const Case cases[] = {
        {"permitted, in the group", "tavox-test-permit", self, own, true, ""},
        {"denied", "tavox-test-deny", self, own, false, "login or password not accepted"},
        {"permitted, not in the group", "tavox-test-permit", self, "tavox-test-no-such-group",
         false, self + " is not a member of tavox-test-no-such-group"},
        {"no such service", "tavox-test-missing", self, own, false,
         "login or password not accepted"},
        {"no login", "tavox-test-permit", "", own, false, "give an engineer's login"},
    };
    for (const Case& c : cases) {
        EngineerLogin request{c.service, TAVOX_TEST_PAM_FOLDER, c.login, "secret"};
        const LoginVerdict verdict = CheckEngineerLogin(request, c.group);
        EXPECT_EQ(verdict.accepted, c.accepted) << c.what;
        EXPECT_EQ(verdict.reason, c.reason) << c.what;
        EXPECT_TRUE(request.password.empty()) << c.what;
    }
}

// The station's unlock with the real check on its own thread.
TEST_F(OperatorModeTest, UnlockThroughPam) {
    const std::string own = OwnPrimaryGroup();
    UseBench("[]");
    line::EngineerRule rule = OperatorRule();
    rule.group = own;
    rule.unlockService = "tavox-test-permit";
    mode_ = std::make_unique<OperatorMode>(rule, stationClock_, nullptr, CheckEngineerLogin,
                                           TAVOX_TEST_PAM_FOLDER);
    EXPECT_EQ(QCoro::waitFor(
                  mode_->Unlock(QString::fromStdString(OwnLogin()), QStringLiteral("anything"))),
              QString());
    EXPECT_FALSE(mode_->Locked());
    mode_->Lock();

    rule.unlockService = "tavox-test-deny";
    OperatorMode denied(rule, stationClock_, nullptr, CheckEngineerLogin, TAVOX_TEST_PAM_FOLDER);
    EXPECT_EQ(QCoro::waitFor(
                  denied.Unlock(QString::fromStdString(OwnLogin()), QStringLiteral("anything"))),
              QStringLiteral("login or password not accepted"));
    EXPECT_TRUE(denied.Locked());
}

}  // namespace
}  // namespace tavox::station::test

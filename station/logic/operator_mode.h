// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Operator mode: a station run by a user outside the engineers' group keeps its production
// operations (Search, Prog, Program All, Unattended, verify, the read-only views) and refuses
// the engineering ones until an engineer unlocks it with their own login and password. An
// unlock lasts the configured time on the station's clock, or until "Lock"; each unlock, each
// refused unlock and each lock is a record in the store (who, where, when).
//
// Everything here runs on the window's thread except the login check, which runs on a thread of
// its own while Unlock is awaited.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QString>

#include "engineer_login.h"
#include "roles/engineer_rule.h"
#include "station_clock.h"

namespace tavox::station {

class RecordWriter;

class OperatorMode {
  public:
    // Checks a login on a worker thread; CheckEngineerLogin in the program.
    using LoginCheck =
        std::function<LoginVerdict(EngineerLogin& request, const std::string& group)>;

    // `rule` for the station's user; `records` (may be null) takes the unlock and lock records;
    // `pamFolder` empty: the system's PAM configuration.
    OperatorMode(line::EngineerRule rule, const StationClock& clock,
                 RecordWriter* records = nullptr, LoginCheck check = CheckEngineerLogin,
                 std::string pamFolder = {});

    // Whether the station is in operator mode at all: a group is named and the user is not in it.
    bool Applies() const { return !rule_.engineer; }
    // Engineering operations are refused now.
    bool Locked() const;
    bool Allows(line::Operation operation) const { return !Locked() || !IsEngineering(operation); }
    // The status bar's text for a refused operation.
    QString Refusal(line::Operation operation) const;
    // The hint of a greyed control.
    static QString LockedHint();

    // Checks the engineer's login off the window's thread; on success unlocks until now + the
    // configured time. Empty on success, the reason otherwise. `password` is wiped.
    QCoro::Task<QString> Unlock(QString login, QString password);
    // Locks again at once (nothing when not unlocked).
    void Lock();
    // Who unlocked, while unlocked.
    std::optional<std::string> UnlockedBy() const;
    // The time left of an unlock (zero when locked).
    std::chrono::milliseconds Left() const;
    // The line the window shows: "Operator mode: engineering steps locked; an engineer
    // unlocks them" or
    // "Unlocked by alice: 14 min left". Empty outside operator mode.
    QString StateText() const;
    // The window hears of each change (unlock, lock, expiry when it polls Expire).
    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }
    // Ends an unlock whose time has run out; true when it just did. The window calls it from
    // its timer.
    bool Expire();

    const line::EngineerRule& Rule() const { return rule_; }

  private:
    void Record(const std::string& action, const std::string& login, bool passed,
                const std::string& text);
    void Changed() const;

    line::EngineerRule rule_;
    const StationClock& clock_;
    RecordWriter* records_;
    LoginCheck check_;
    std::string pamFolder_;
    std::optional<std::string> unlockedBy_;
    std::chrono::milliseconds until_{0};
    bool checking_ = false;
    std::function<void()> changed_;
};

}  // namespace tavox::station

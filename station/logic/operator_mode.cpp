// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "operator_mode.h"

#include <string.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>
#include <utility>

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

#include "host_identity.h"
#include "record_time.h"
#include "record_writer.h"

namespace tavox::station {
namespace {

// Keeps one unlock as a name and an end time, and answers from them whether engineering operations
// are refused. Unlock turns the password into a request, runs the login check on a detached thread
// and, back from the wait, sets the name and the end time; Lock and Expire clear the name. When
// the state changes, it is set first, then recorded, then announced through the change callback,
// so a listener that asks Locked or StateText already gets the new answer.
void WipeText(QString& text) {
    text.fill(QChar(0));
    text.clear();
}

void WipeBytes(QByteArray& bytes) {
    if (!bytes.isEmpty())
        ::explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

}  // namespace

OperatorMode::OperatorMode(line::EngineerRule rule, const StationClock& clock,
                           RecordWriter* records, LoginCheck check, std::string pamFolder)
    : rule_(std::move(rule)),
      clock_(clock),
      records_(records),
      check_(std::move(check)),
      pamFolder_(std::move(pamFolder)) {}

// The end time itself counts as locked: an unlock of 15 min made at clock 60000 ms ends at 960000,
// and Locked is true from 960000 on, whether or not Expire has been polled.
bool OperatorMode::Locked() const {
    return Applies() && (!unlockedBy_ || clock_.Now() >= until_);
}

QString OperatorMode::Refusal(line::Operation operation) const {
    return QString::fromStdString(rule_.Refusal(operation)) +
           QStringLiteral(": an engineer unlocks it with \"Unlock\"");
}

QString OperatorMode::LockedHint() {
    return QStringLiteral("An engineering step: an engineer unlocks it with \"Unlock\"");
}

QCoro::Task<QString> OperatorMode::Unlock(QString login, QString password) {
    QByteArray secret = password.toUtf8();
    WipeText(password);
    if (!Applies()) {
        WipeBytes(secret);
        co_return QString();
    }
    // The flag is set before the wait and cleared after it, so a second call made while a check
    // runs is turned away instead of starting another thread.
    if (checking_) {
        WipeBytes(secret);
        co_return QStringLiteral("an unlock is being checked");
    }
    checking_ = true;
    EngineerLogin request;
    request.service = rule_.unlockService;
    request.configFolder = pamFolder_;
    request.login = login.toStdString();
    request.password.assign(secret.constData(), static_cast<std::size_t>(secret.size()));
    WipeBytes(secret);

    // The stack may take seconds (a wrong password's delay): on a thread of its own, which
    // owns everything it reads.
    QPromise<LoginVerdict> promise;
    QFuture<LoginVerdict> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), request = std::move(request), check = check_,
                 group = rule_.group]() mutable {
        LoginVerdict verdict = check(request, group);
        // This copy of the password is zeroed before the result is published, so before the
        // waiting coroutine can go on.
        if (!request.password.empty())
            ::explicit_bzero(request.password.data(), request.password.size());
        promise.addResult(std::move(verdict));
        promise.finish();
    }).detach();
    const LoginVerdict verdict = co_await future;
    checking_ = false;

    const std::string who = login.toStdString();
    // A refusal is recorded but leaves an unlock that is still running as it was.
    if (!verdict.accepted) {
        Record("unlock", who, false, verdict.reason);
        co_return QString::fromStdString(verdict.reason);
    }
    // An unlock on top of a running one replaces the name and counts the full time again from now.
    unlockedBy_ = who;
    until_ = clock_.Now() + std::chrono::duration_cast<std::chrono::milliseconds>(rule_.unlockFor);
    Record("unlock", who, true, "unlocked for " + std::to_string(rule_.unlockFor.count()) + " min");
    Changed();
    co_return QString();
}

void OperatorMode::Lock() {
    if (!unlockedBy_)
        return;
    const std::string who = *std::exchange(unlockedBy_, std::nullopt);
    Record("lock", who, true, "locked");
    Changed();
}

bool OperatorMode::Expire() {
    if (!unlockedBy_ || clock_.Now() < until_)
        return false;
    // Locked turns true at the end time by itself, but the name stays until this poll or Lock
    // clears it; whichever comes first writes the lock record, and the other then finds nothing to
    // do.
    const std::string who = *std::exchange(unlockedBy_, std::nullopt);
    Record("lock", who, true, "the unlock ran out");
    Changed();
    return true;
}

std::optional<std::string> OperatorMode::UnlockedBy() const {
    return Locked() ? std::nullopt : unlockedBy_;
}

std::chrono::milliseconds OperatorMode::Left() const {
    return Locked() || !unlockedBy_ ? std::chrono::milliseconds(0) : until_ - clock_.Now();
}

QString OperatorMode::StateText() const {
    if (!Applies())
        return {};
    if (const std::optional<std::string> who = UnlockedBy()) {
        // Rounded up: 13 min 1 s shows 14, and the last second still shows 1.
        const auto minutes = std::chrono::ceil<std::chrono::minutes>(Left()).count();
        return QStringLiteral("Unlocked by %1: %2 min left")
            .arg(QString::fromStdString(*who))
            .arg(minutes);
    }
    return QStringLiteral("Operator mode: engineering steps locked; an engineer unlocks them");
}

void OperatorMode::Record(const std::string& action, const std::string& login, bool passed,
                          const std::string& text) {
    if (records_ == nullptr)
        return;
    store::ProductionRecord r;
    // Wall-clock time, unlike the station clock that times the unlock.
    r.started = store::IsoTime(std::chrono::system_clock::now());
    r.ended = r.started;
    r.station = store::StationName();
    r.operatorLogin = login;  // the engineer who unlocked
    r.version = TAVOX_STATION_VERSION;
    r.action = action;
    r.result = passed ? "resOk" : "resNone";
    r.code = passed ? 1 : 0;
    r.text = text;
    r.passed = passed;
    // Who sat at the station, beside the engineer.
    r.data = nlohmann::json{{"station_user", rule_.user}, {"engineers", rule_.group}}.dump();
    records_->Add(std::move(r));
}

void OperatorMode::Changed() const {
    // Calling an empty std::function throws, so the call is skipped when nobody listens.
    if (changed_)
        changed_();
}

}  // namespace tavox::station

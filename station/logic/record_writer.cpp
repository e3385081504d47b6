// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_writer.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QTime>
#include <QtGlobal>

#include "line_store.h"
#include "record_spool.h"
#include "store_error.h"
#include "store_location.h"
#include "store_settings.h"

namespace tavox::station {
namespace {

// How long a record that neither the store nor the spool took waits before it is tried again.
constexpr std::chrono::seconds kUnwrittenRetry{1};

std::string StoreKey() {
    try {
        return store::ChooseLocation(std::nullopt).location;
    } catch (const std::exception&) {
        return "station";
    }
}

std::filesystem::path SpoolFileOr(std::filesystem::path file) {
    if (!file.empty())
        return file;
    try {
        return store::DefaultSpoolFile();
    } catch (const std::exception&) {
        return {};
    }
}

store::StoreSettings Settings() {
    try {
        return store::ReadStoreSettings();
    } catch (const std::exception& e) {
        qWarning("TavoStation: %s; the record store keeps its default bounds", e.what());
        return {};
    }
}

}  // namespace

// Everything the writer's thread touches: it outlives the RecordWriter when the thread is still
// inside a write at the end of the drain bound.
struct RecordWriter::Shared {
    StoreOpener open;
    StateReport onState;
    std::filesystem::path spoolFile;
    std::string storeKey;  // keys the spool's entries: the store they are for

    std::mutex mutex;
    std::condition_variable wake;  // a record is queued, or the writer is ending
    std::condition_variable idle;  // the queue is empty and no write runs
    // A record to add, or (with doneToGone) the gone time of one added before.
    struct Entry {
        store::ProductionRecord record;
        std::optional<std::int64_t> doneToGone;
    };
    std::deque<Entry> queue;
    std::optional<Entry> writing;  // the entry the writer's thread has in hand
    bool stopping = false;
    bool abandoned = false;  // the drain bound passed: the rest went to the spool from outside
    std::size_t waiting = 0;
    std::size_t unwritten = 0;
    QString shown;  // the state text last told
    // Lives on the thread that made the writer; states are delivered through it. Null once
    // the writer is gone.
    QObject* context = nullptr;

    // Made once, by the first thread that needs it; the LineStore serializes its calls.
    std::once_flag lineMade;
    std::unique_ptr<store::LineStore> line;

    void Run();
    store::LineStore& Line();
    // False when neither the store nor the spool took the entry.
    bool Write(const Entry& entry);
    // With the mutex held.
    void Tell(const State& state);
    State Now(bool written);
};

store::LineStore& RecordWriter::Shared::Line() {
    std::call_once(lineMade, [this] {
        const std::filesystem::path file = SpoolFileOr(spoolFile);
        line = std::make_unique<store::LineStore>(
            open, storeKey, file.empty() ? nullptr : std::make_unique<store::RecordSpool>(file),
            Settings());
    });
    return *line;
}

void RecordWriter::Shared::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        const auto ready = [this] { return stopping || !queue.empty(); };
        if (waiting > 0)
            wake.wait_for(lock, kDeliveryRetry, ready);
        else
            wake.wait(lock, ready);
        if (abandoned || (stopping && queue.empty()))
            return;
        if (queue.empty()) {
            // Nothing new: ask the store to take what waits in the spool.
            lock.unlock();
            Line().Deliver();
            const State state = Now(true);
            lock.lock();
            Tell(state);
            continue;
        }
        writing = std::move(queue.front());
        queue.pop_front();
        const Entry entry = *writing;
        lock.unlock();
        const bool written = Write(entry);
        const State state = Now(written);
        lock.lock();
        if (!written) {
            // Kept, first in line, and tried again after a pause: never dropped.
            queue.push_front(entry);
        }
        writing.reset();
        Tell(state);
        if (!written && !stopping)
            wake.wait_for(lock, kUnwrittenRetry, [this] { return stopping; });
        if (queue.empty()) {
            idle.notify_all();
        }
    }
}

bool RecordWriter::Shared::Write(const Entry& entry) {
    try {
        if (entry.doneToGone) {
            Line().AddDoneToGone(entry.record, *entry.doneToGone);
        } else {
            Line().Add(entry.record);
        }
        return true;
    } catch (const std::exception& e) {
        qWarning("TavoStation: record store: %s", e.what());
        return false;
    }
}

RecordWriter::State RecordWriter::Shared::Now(bool written) {
    const store::StoreState s = Line().State();
    State state;
    state.reachable = s.reachable;
    state.problem = QString::fromUtf8(s.problem).simplified();
    state.waiting = s.waiting;
    state.delivered = s.delivered;
    if (s.delivered > 0)
        state.deliveredAt = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (!written) {
        // The entry that failed and all queued behind it.
        const std::lock_guard lock(mutex);
        state.unwritten = queue.size() + 1;
    }
    return state;
}

void RecordWriter::Shared::Tell(const State& state) {
    waiting = state.waiting;
    unwritten = state.unwritten;
    const QString text = StateText(state);
    if (text == shown)
        return;
    // Told again only when it changes: a lasting state, empty when all is well again.
    shown = text;
    qInfo("TavoStation: %s",
          qUtf8Printable(text.isEmpty() ? QStringLiteral("Records: stored") : text));
    if (context != nullptr) {
        // Dropped by Qt when the context is deleted before the window's thread gets to it.
        QMetaObject::invokeMethod(
            context, [report = onState, text] { report(text); }, Qt::QueuedConnection);
    }
}

QString RecordWriter::StateText(const State& s) {
    const QString why = s.problem.isEmpty() ? QStringLiteral("no answer") : s.problem;
    if (s.unwritten > 0) {
        return QStringLiteral(
                   "Records: store out (%1), spool failed: %2 held in memory, %3 in "
                   "the spool")
            .arg(why)
            .arg(s.unwritten)
            .arg(s.waiting);
    }
    if (!s.reachable)
        return QStringLiteral("Records: store out (%1), %2 waiting in the spool")
            .arg(why)
            .arg(s.waiting);
    if (s.waiting > 0)
        return QStringLiteral("Records: %1 waiting in the spool").arg(s.waiting);
    if (s.delivered > 0)
        return QStringLiteral(
                   "Records: store back, %1 from the spool stored, the last at %2 "
                   "(local time)")
            .arg(s.delivered)
            .arg(s.deliveredAt);
    return {};
}

RecordWriter::RecordWriter(StoreOpener open, StateReport onState, std::filesystem::path spoolFile)
    : shared_(std::make_shared<Shared>()) {
    shared_->open = std::move(open);
    shared_->onState = std::move(onState);
    shared_->spoolFile = std::move(spoolFile);
    shared_->storeKey = StoreKey();
    shared_->context = new QObject();
    thread_ = std::thread([shared = shared_] { shared->Run(); });
}

RecordWriter::~RecordWriter() {
    const bool drained = WaitIdle(kDrainBound);
    QObject* context = nullptr;
    std::deque<Shared::Entry> rest;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        if (!drained) {
            shared_->abandoned = true;
            rest = std::move(shared_->queue);
            shared_->queue.clear();
            // The one in hand may yet reach the store: spooled all the same, it is kept once.
            if (shared_->writing)
                rest.push_front(*shared_->writing);
        }
        std::swap(context, shared_->context);
    }
    shared_->wake.notify_all();
    if (drained) {
        thread_.join();
    } else {
        // It is inside a write that has not ended: let it finish on its own.
        thread_.detach();
        const std::filesystem::path file = SpoolFileOr(shared_->spoolFile);
        std::size_t lost = rest.size();
        try {
            store::RecordSpool spool(file);
            for (const Shared::Entry& e : rest) {
                store::SpoolEntry entry;
                entry.kind = e.doneToGone ? store::SpoolEntry::Kind::goneTime
                                          : store::SpoolEntry::Kind::record;
                entry.record = e.record;
                entry.doneToGoneMs = e.doneToGone.value_or(0);
                spool.Put(shared_->storeKey, entry);
                --lost;
            }
            qWarning(
                "TavoStation: %zu records went to the spool %s: the store did not answer "
                "in time",
                rest.size() - lost, file.c_str());
        } catch (const std::exception& e) {
            qWarning(
                "TavoStation: %zu records not written: the store did not answer in time and "
                "the spool failed: %s",
                lost, e.what());
        }
    }
    delete context;
}

void RecordWriter::Add(store::ProductionRecord record) {
    Queue(std::move(record), std::nullopt);
}

void RecordWriter::AddDoneToGone(store::ProductionRecord record, std::int64_t doneToGoneMs) {
    Queue(std::move(record), doneToGoneMs);
}

void RecordWriter::Queue(store::ProductionRecord record, std::optional<std::int64_t> doneToGone) {
    // Its id before anything, so that every copy of it (the store's, the spool's) is one record.
    if (record.id.empty() && !doneToGone)
        record.id = store::NewRecordId();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({std::move(record), doneToGone});
    }
    shared_->wake.notify_one();
}

bool RecordWriter::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(shared_->mutex);
    // A record in the spool counts as written: it is delivered from there.
    return shared_->idle.wait_for(lock, bound,
                                  [this] { return shared_->queue.empty() && !shared_->writing; });
}

store::RecordStore& RecordWriter::Store() {
    return shared_->Line();
}

RecordWriter::StoreOpener RecordWriter::ChosenStore() {
    // The environment and the configuration file are read now, on the window's thread; the
    // store itself is opened by the writer when the first record comes.
    try {
        return [location = store::ChooseLocation(std::nullopt).location] {
            return store::OpenStore(location);
        };
    } catch (const std::exception& e) {
        return [why = std::string(e.what())]() -> std::unique_ptr<store::RecordStore> {
            throw store::StoreRefusal(why);
        };
    }
}

}  // namespace tavox::station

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
#include <QtGlobal>

#include "store_error.h"
#include "store_location.h"

namespace tavox::station {

// Everything the writer's thread touches: it outlives the RecordWriter when the thread is still
// inside a write at the end of the drain bound.
struct RecordWriter::Shared {
    StoreOpener open;
    FailureReport onFailure;

    std::mutex mutex;
    std::condition_variable wake;  // a record is queued, or the writer is ending
    std::condition_variable idle;  // the queue is empty and no write runs
    // A record to add, or (with doneToGone) the gone time of one added before.
    struct Entry {
        store::ProductionRecord record;
        std::optional<std::int64_t> doneToGone;
    };
    std::deque<Entry> queue;
    bool writing = false;
    bool stopping = false;
    bool abandoned = false;  // the drain bound passed: drop the rest
    bool reported = false;   // the present failure was shown
    // Lives on the thread that made the writer; failures are delivered through it. Null once
    // the writer is gone.
    QObject* context = nullptr;

    // Only the writer's thread uses the store.
    std::unique_ptr<store::RecordStore> store;

    void Run();
    // The failure's text, if the record was not written.
    std::optional<QString> Write(const Entry& entry);
    // With the mutex held.
    void Report(const QString& text);
};

void RecordWriter::Shared::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty() || abandoned) {
            return;
        }
        const Entry entry = std::move(queue.front());
        queue.pop_front();
        writing = true;
        lock.unlock();
        const std::optional<QString> failure = Write(entry);
        lock.lock();
        writing = false;
        if (failure) {
            Report(*failure);
        } else {
            reported = false;
        }
        if (queue.empty()) {
            idle.notify_all();
        }
    }
}

std::optional<QString> RecordWriter::Shared::Write(const Entry& entry) {
    try {
        if (!store) {
            store = open();
            qInfo("TavoStation: records go to %s", store->Location().c_str());
        }
        if (entry.doneToGone) {
            store->AddDoneToGone(entry.record, *entry.doneToGone);
        } else {
            store->Add(entry.record);
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        // A broken connection is opened afresh for the next record.
        store.reset();
        return QStringLiteral("record store: %1").arg(QString::fromUtf8(e.what()));
    }
}

void RecordWriter::Shared::Report(const QString& text) {
    if (reported) {
        return;
    }
    reported = true;
    qWarning("TavoStation: %s", qUtf8Printable(text));
    if (context != nullptr) {
        // Dropped by Qt when the context is deleted before the window's thread gets to it.
        QMetaObject::invokeMethod(
            context, [report = onFailure, text] { report(text); }, Qt::QueuedConnection);
    }
}

RecordWriter::RecordWriter(StoreOpener open, FailureReport onFailure)
    : shared_(std::make_shared<Shared>()) {
    shared_->open = std::move(open);
    shared_->onFailure = std::move(onFailure);
    shared_->context = new QObject();
    thread_ = std::thread([shared = shared_] { shared->Run(); });
}

RecordWriter::~RecordWriter() {
    const bool drained = WaitIdle(kDrainBound);
    QObject* context = nullptr;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        if (!drained) {
            shared_->abandoned = true;
            qWarning("TavoStation: %zu records not written: the store did not answer in time",
                     shared_->queue.size() + (shared_->writing ? 1 : 0));
        }
        std::swap(context, shared_->context);
    }
    shared_->wake.notify_all();
    if (drained) {
        thread_.join();
    } else {
        // It is inside a write that does not end: let it finish on its own.
        thread_.detach();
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
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->queue.size() >= kQueueBound) {
            shared_->Report(QStringLiteral("record store: does not keep up, records dropped"));
            return;
        }
        shared_->queue.push_back({std::move(record), doneToGone});
    }
    shared_->wake.notify_one();
}

bool RecordWriter::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(shared_->mutex);
    return shared_->idle.wait_for(lock, bound,
                                  [this] { return shared_->queue.empty() && !shared_->writing; });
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

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the station's production records into the record store on a thread of its own, so that
// the window never waits for a database. The window's thread only queues a record; the writer
// opens the store at its first record, and a store that fails is reported once, through the
// thread that made the writer, until a record is written again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QString>

#include "record_store.h"

namespace tavox::station {

class RecordWriter {
  public:
    using StoreOpener = std::function<std::unique_ptr<store::RecordStore>()>;
    using FailureReport = std::function<void(const QString&)>;

    // How long the end of the station waits for the records still queued.
    static constexpr std::chrono::seconds kDrainBound{5};
    // Records waiting beyond this many are dropped (and reported): a store that hangs must not
    // let the queue grow without end.
    static constexpr std::size_t kQueueBound = 10000;

    // `open` runs on the writer's thread; `onFailure` on the thread that makes the writer, which
    // must run a Qt event loop.
    RecordWriter(StoreOpener open, FailureReport onFailure);
    // Writes what is queued within kDrainBound; records still waiting then are dropped.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Queues the record; never waits for the store.
    void Add(store::ProductionRecord record);
    // Queues the gone time of a record added before (see RecordStore::AddDoneToGone).
    void AddDoneToGone(store::ProductionRecord record, std::int64_t doneToGoneMs);
    // True when every queued record was handled (written or failed) within `bound`.
    bool WaitIdle(std::chrono::milliseconds bound);

    // The store a run of the station uses, chosen now: TAVOX_DB, else the system-wide
    // configuration file, else the user's SQLite default. A choice that fails is the failure of
    // every open.
    static StoreOpener ChosenStore();

  private:
    void Queue(store::ProductionRecord record, std::optional<std::int64_t> doneToGone);
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tavox::station

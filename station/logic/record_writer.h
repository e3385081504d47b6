// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the station's production records into the record store on a thread of its own, so that
// the window never waits for a database. The window's thread only queues a record; the writer
// connects at its first record and again when a store that went away is back. A record the
// store cannot take goes to the local spool and is delivered from there, once, when the store
// answers again; a record neither takes stays queued and is tried again. No record is dropped.
// The state of the records (store out, how many wait in the spool, when they went through) is
// told, as one line each time it changes, through the thread that made the writer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
    using StateReport = std::function<void(const QString&)>;

    // How long the end of the station waits for the records still queued.
    static constexpr std::chrono::seconds kDrainBound{5};
    // How often a writer with records in the spool and nothing queued asks the store again.
    static constexpr std::chrono::seconds kDeliveryRetry{5};

    // `open` runs on the writer's thread; `onState` on the thread that makes the writer, which
    // must run a Qt event loop. `spoolFile` empty: the user's default spool.
    RecordWriter(StoreOpener open, StateReport onState, std::filesystem::path spoolFile = {});
    // Writes what is queued within kDrainBound; records still waiting then go to the spool
    // from here (a record in flight too: the store keeps one that arrives twice once).
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Queues the record; never waits for the store.
    void Add(store::ProductionRecord record);
    // Queues the gone time of a record added before (see RecordStore::AddDoneToGone).
    void AddDoneToGone(store::ProductionRecord record, std::int64_t doneToGoneMs);
    // True when every queued record was written within `bound`: stored, or kept in the spool,
    // which counts as written (it is delivered from there). A zero bound only looks. The end
    // of the station waits on this before the window closes.
    bool WaitIdle(std::chrono::milliseconds bound);
    // The writer's store, for the serial numbers the station draws and settles: the same
    // connection and spool as the records. Safe on any thread; its calls wait for the store,
    // so never make them on the window's thread.
    store::RecordStore& Store();

    // The store a run of the station uses, chosen now: TAVOX_DB, else the system-wide
    // configuration file, else the user's SQLite default. A choice that fails is the failure of
    // every open.
    static StoreOpener ChosenStore();

    // The line a window shows for the records' state; exposed for tests.
    struct State {
        bool reachable = true;
        QString problem;
        std::size_t waiting = 0;    // in the spool
        std::size_t unwritten = 0;  // neither the store nor the spool took them: still queued
        QString deliveredAt;        // local time the spool last delivered, or empty
        std::size_t delivered = 0;
    };
    static QString StateText(const State& state);

  private:
    void Queue(store::ProductionRecord record, std::optional<std::int64_t> doneToGone);
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A record store that several threads share: one call at a time, each on the store it wraps.
// The connections of the back ends serve one thread.
#pragma once

#include <memory>
#include <mutex>

#include "record_store.h"

namespace tavox::store {

// Lets several threads use one store by taking a single mutex around each call that reads or
// writes it and forwarding the arguments unchanged. Callers therefore queue: a slow report holds
// up an Issue or Add from another thread until it returns. The lock spans one call only, so
// between an Issue and the Settle that follows it other threads' calls can slip in. An exception
// from the wrapped store passes through to the caller, and the scoped lock is released on the way.
class LockedRecordStore final : public RecordStore {
  public:
    explicit LockedRecordStore(RecordStore& inner) : inner_(inner) {}

    // Takes no lock: the mutex could not cover the returned reference once the call is over, so
    // this relies on the wrapped store leaving that text unchanged.
    const std::string& Location() const override { return inner_.Location(); }
    Series OpenSeries(const SeriesDefinition& wanted) override {
        std::scoped_lock lock(mutex_);
        return inner_.OpenSeries(wanted);
    }
    std::optional<Series> FindSeries(std::string_view name) override {
        std::scoped_lock lock(mutex_);
        return inner_.FindSeries(name);
    }
    std::vector<Series> ListSeries() override {
        std::scoped_lock lock(mutex_);
        return inner_.ListSeries();
    }
    std::vector<std::uint64_t> Issue(std::string_view series,
                                     const std::vector<Recipient>& recipients) override {
        std::scoped_lock lock(mutex_);
        return inner_.Issue(series, recipients);
    }
    void Settle(std::string_view series, const std::vector<Settlement>& settlements) override {
        std::scoped_lock lock(mutex_);
        inner_.Settle(series, settlements);
    }
    void Import(const SeriesDefinition& wanted, std::uint64_t next,
                const std::vector<std::uint64_t>& returned) override {
        std::scoped_lock lock(mutex_);
        inner_.Import(wanted, next, returned);
    }
    void Add(const ProductionRecord& record) override {
        std::scoped_lock lock(mutex_);
        inner_.Add(record);
    }
    void AddDoneToGone(const ProductionRecord& record, std::int64_t doneToGoneMs) override {
        std::scoped_lock lock(mutex_);
        inner_.AddDoneToGone(record, doneToGoneMs);
    }
    std::vector<ProductionRecord> Records(const ReportFilter& filter) override {
        std::scoped_lock lock(mutex_);
        return inner_.Records(filter);
    }
    std::vector<ProductionRecord> LatestRecords(const Socket& socket, int count) override {
        std::scoped_lock lock(mutex_);
        return inner_.LatestRecords(socket, count);
    }
    Report MakeReport(const ReportFilter& filter) override {
        std::scoped_lock lock(mutex_);
        return inner_.MakeReport(filter);
    }
    std::vector<ProductionRecord> History(std::string_view unitOrSerial) override {
        std::scoped_lock lock(mutex_);
        return inner_.History(unitOrSerial);
    }
    GroupedReport MakeGroupedReport(const ReportFilter& filter, const std::vector<Grouping>& by,
                                    int failingBoards) override {
        std::scoped_lock lock(mutex_);
        return inner_.MakeGroupedReport(filter, by, failingBoards);
    }

  private:
    // Not owned: the wrapped store must outlive this object, and calls made on it directly bypass
    // the mutex.
    RecordStore& inner_;
    // Not recursive, so the wrapped store must not call back into this object on the same thread.
    std::mutex mutex_;
};

}  // namespace tavox::store

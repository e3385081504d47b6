// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The record store as a production line uses it: one that may go away during a shift and come
// back. It connects when first asked and again after a failure (not before a pause of the
// connect time-out has passed, so an outage costs a board no more than one connect bound);
// records, gone times and settlements it cannot hand over go to the local spool and are
// delivered, in order and once, when the store answers again; with a serial lease it holds
// numbers of a series ahead of need. Refusals of the store (a series at its end) are passed on
// as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "record_spool.h"
#include "record_store.h"
#include "store_settings.h"

namespace tavox::store {

// What a line shows of its store.
struct StoreState {
    bool reachable = true;      // the last call reached the store
    std::string problem;        // why it did not
    std::size_t waiting = 0;    // entries in the spool for this store
    std::size_t held = 0;       // entries the store refused for good, kept in the spool
    std::string lastDelivered;  // UTC time the spool last delivered to the store, or empty
    std::size_t delivered = 0;  // entries the spool delivered in this run
    std::string spoolFile;
};

class LineStore final : public RecordStore {
  public:
    using Opener = std::function<std::unique_ptr<RecordStore>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `location` names the store in messages and keys its spool entries. Without a spool a
    // record that cannot be delivered is a StoreError, as with the store itself.
    LineStore(Opener open, std::string location, std::unique_ptr<RecordSpool> spool,
              StoreSettings settings, Clock clock = std::chrono::steady_clock::now);

    const std::string& Location() const override { return shown_; }
    Series OpenSeries(const SeriesDefinition& wanted) override;
    std::optional<Series> FindSeries(std::string_view name) override;
    std::vector<Series> ListSeries() override;
    // With a lease, numbers come from those held; the store is asked to top them up to the
    // lease after each request, and a store that does not answer fails the request only when
    // the held numbers are too few. Every held number is `issued` in the store to this station.
    std::vector<std::uint64_t> Issue(std::string_view series,
                                     const std::vector<Recipient>& recipients) override;
    // Kept in the spool when the store does not answer.
    void Settle(std::string_view series, const std::vector<Settlement>& settlements) override;
    void Import(const SeriesDefinition& wanted, std::uint64_t next,
                const std::vector<std::uint64_t>& returned) override;
    // Stored, or kept in the spool (with an id of its own first, so it arrives once); a
    // StoreError only when neither takes it.
    void Add(const ProductionRecord& record) override;
    void AddDoneToGone(const ProductionRecord& record, std::int64_t doneToGoneMs) override;
    std::vector<ProductionRecord> Records(const ReportFilter& filter) override;
    Report MakeReport(const ReportFilter& filter) override;
    std::vector<ProductionRecord> History(std::string_view unitOrSerial) override;
    GroupedReport MakeGroupedReport(const ReportFilter& filter, const std::vector<Grouping>& by,
                                    int failingBoards) override;

    // Hands the spool's entries for this store over while it answers; true when none wait.
    bool Deliver();
    StoreState State();
    // Numbers of `series` held by the lease, unused.
    std::size_t Leased(std::string_view series);

  private:
    RecordStore& Inner();
    void Lost(const std::exception& e);
    template <typename Call>
    auto Through(const Call& call);
    void Keep(SpoolEntry entry, const std::exception* why);
    bool DeliverLocked();

    Opener open_;
    std::string location_;  // keys the spool's entries
    std::string shown_;
    std::unique_ptr<RecordSpool> spool_;
    StoreSettings settings_;
    Clock clock_;
    std::mutex mutex_;
    std::unique_ptr<RecordStore> store_;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
    std::string problem_;
    std::optional<std::size_t> waiting_;  // spool entries for this store, when known
    std::string lastDelivered_;
    std::size_t delivered_ = 0;
    std::map<std::string, std::deque<std::uint64_t>, std::less<>> leased_;
};

// A LineStore over OpenStore(location, settings), spooling to DefaultSpoolFile().
std::unique_ptr<LineStore> OpenLineStore(const std::string& location,
                                         const StoreSettings& settings = ReadStoreSettings());

// A new record id: 32 hexadecimal digits from the system's random source.
std::string NewRecordId();

}  // namespace tavox::store

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "line_store.h"

#include <fmt/format.h>

#include <random>

#include "sql_record_store.h"
#include "store_error.h"
#include "store_location.h"

namespace tavox::store {
namespace {

// Spool entries handed over per read of the spool.
constexpr std::size_t kDeliveryBatch = 100;

}  // namespace

std::string NewRecordId() {
    static std::mutex mutex;
    static std::random_device source;
    const std::scoped_lock lock(mutex);
    std::string id;
    for (int i = 0; i < 4; ++i)
        id += fmt::format("{:08x}", source());
    return id;
}

LineStore::LineStore(Opener open, std::string location, std::unique_ptr<RecordSpool> spool,
                     StoreSettings settings, Clock clock)
    : open_(std::move(open)),
      location_(std::move(location)),
      shown_(Redacted(location_)),
      spool_(std::move(spool)),
      settings_(settings),
      clock_(std::move(clock)) {}

RecordStore& LineStore::Inner() {
    if (store_)
        return *store_;
    // A store that just failed is not asked again before the pause is over: during an outage
    // records go to the spool at once instead of each waiting for a connection.
    if (retryAt_ && clock_() < *retryAt_)
        throw StoreError(problem_);
    try {
        store_ = open_();
    } catch (const StoreError& e) {
        Lost(e);
        throw;
    }
    retryAt_.reset();
    problem_.clear();
    return *store_;
}

void LineStore::Lost(const std::exception& e) {
    store_.reset();
    problem_ = e.what();
    retryAt_ = clock_() + settings_.connectTimeout;
}

template <typename Call>
auto LineStore::Through(const Call& call) {
    DeliverLocked();
    RecordStore& store = Inner();
    try {
        return call(store);
    } catch (const StoreError& e) {
        Lost(e);
        throw;
    }
}

void LineStore::Keep(SpoolEntry entry, const std::exception* why) {
    const std::string reason = why != nullptr ? why->what() : problem_;
    if (!spool_)
        throw StoreError(reason);
    try {
        spool_->Put(location_, entry);
    } catch (const std::exception& e) {
        throw StoreError(fmt::format("{}; the spool {} did not take it either: {}", reason,
                                     spool_->File().string(), e.what()));
    }
    waiting_ = waiting_.value_or(0) + 1;
}

bool LineStore::DeliverLocked() {
    if (!spool_)
        return true;
    try {
        if (!waiting_)
            waiting_ = spool_->Waiting(location_);
    } catch (const std::exception& e) {
        // A spool that cannot be read holds nothing this run can deliver.
        problem_ = fmt::format("the spool {}: {}", spool_->File().string(), e.what());
        waiting_ = 0;
    }
    if (*waiting_ == 0)
        return true;
    RecordStore* store = nullptr;
    try {
        store = &Inner();
    } catch (const StoreError&) {
        return false;
    }
    try {
        for (;;) {
            const std::vector<SpoolEntry> batch = spool_->Oldest(location_, kDeliveryBatch);
            if (batch.empty())
                break;
            for (const SpoolEntry& e : batch) {
                try {
                    switch (e.kind) {
                        case SpoolEntry::Kind::record:
                            store->Add(e.record);
                            break;
                        case SpoolEntry::Kind::goneTime:
                            store->AddDoneToGone(e.record, e.doneToGoneMs);
                            break;
                        case SpoolEntry::Kind::settlement:
                            store->Settle(e.series, {e.settlement});
                            break;
                    }
                } catch (const StoreRefusal& refusal) {
                    // Never to be taken: kept aside, so the entries after it go through.
                    spool_->Hold(e.id, refusal.what());
                    continue;
                }
                // Removed only once stored: a process that dies in between delivers it again,
                // and the store keeps it once (records by their id; a settlement or a gone
                // time changes nothing the second time).
                spool_->Remove(e.id);
                ++delivered_;
                lastDelivered_ = UtcNow();
            }
        }
        waiting_ = 0;
        return true;
    } catch (const StoreError& e) {
        Lost(e);
    } catch (const std::exception& e) {
        problem_ = fmt::format("the spool {}: {}", spool_->File().string(), e.what());
    }
    waiting_.reset();
    return false;
}

bool LineStore::Deliver() {
    const std::scoped_lock lock(mutex_);
    return DeliverLocked();
}

StoreState LineStore::State() {
    const std::scoped_lock lock(mutex_);
    StoreState state;
    state.reachable = problem_.empty();
    state.problem = problem_;
    try {
        if (spool_) {
            if (!waiting_)
                waiting_ = spool_->Waiting(location_);
            state.waiting = *waiting_;
            state.held = spool_->Held(location_);
            state.spoolFile = spool_->File().string();
        }
    } catch (const std::exception&) {
        // Shown as it was last known.
    }
    state.lastDelivered = lastDelivered_;
    state.delivered = delivered_;
    return state;
}

std::size_t LineStore::Leased(std::string_view series) {
    const std::scoped_lock lock(mutex_);
    const auto at = leased_.find(series);
    return at == leased_.end() ? 0 : at->second.size();
}

Series LineStore::OpenSeries(const SeriesDefinition& wanted) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.OpenSeries(wanted); });
}

std::optional<Series> LineStore::FindSeries(std::string_view name) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.FindSeries(name); });
}

std::vector<Series> LineStore::ListSeries() {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.ListSeries(); });
}

std::vector<std::uint64_t> LineStore::Issue(std::string_view series,
                                            const std::vector<Recipient>& recipients) {
    const std::scoped_lock lock(mutex_);
    if (settings_.serialLease == 0 || recipients.empty())
        return Through([&](RecordStore& s) { return s.Issue(series, recipients); });
    std::deque<std::uint64_t>& held = leased_[std::string(series)];
    const std::size_t wanted = recipients.size() + settings_.serialLease;
    if (held.size() < wanted) {
        // Issued to the station, not yet to a socket: the record of the board that gets one
        // tells which it went to.
        Recipient station = recipients.front();
        station.programmer.clear();
        station.channel = 0;
        const std::vector<Recipient> ahead(wanted - held.size(), station);
        try {
            for (const std::uint64_t n :
                 Through([&](RecordStore& s) { return s.Issue(series, ahead); }))
                held.push_back(n);
        } catch (const std::exception&) {
            // A store that is out, or a series near its end: the numbers held may do.
            if (held.size() < recipients.size())
                throw;
        }
    }
    std::vector<std::uint64_t> numbers(held.begin(),
                                       held.begin() + static_cast<long>(recipients.size()));
    held.erase(held.begin(), held.begin() + static_cast<long>(recipients.size()));
    return numbers;
}

void LineStore::Settle(std::string_view series, const std::vector<Settlement>& settlements) {
    const std::scoped_lock lock(mutex_);
    if (settlements.empty())
        return;
    try {
        if (DeliverLocked()) {
            Inner().Settle(series, settlements);
            return;
        }
    } catch (const StoreError& e) {
        Lost(e);
    }
    for (const Settlement& s : settlements) {
        SpoolEntry entry;
        entry.kind = SpoolEntry::Kind::settlement;
        entry.series = std::string(series);
        entry.settlement = s;
        Keep(std::move(entry), nullptr);
    }
}

void LineStore::Import(const SeriesDefinition& wanted, std::uint64_t next,
                       const std::vector<std::uint64_t>& returned) {
    const std::scoped_lock lock(mutex_);
    Through([&](RecordStore& s) {
        s.Import(wanted, next, returned);
        return 0;
    });
}

void LineStore::Add(const ProductionRecord& record) {
    const std::scoped_lock lock(mutex_);
    SpoolEntry entry;
    entry.record = record;
    if (entry.record.id.empty())
        entry.record.id = NewRecordId();
    try {
        // Older entries first: a record never overtakes one that waits.
        if (DeliverLocked()) {
            Inner().Add(entry.record);
            return;
        }
    } catch (const StoreError& e) {
        Lost(e);
    } catch (const StoreRefusal& e) {
        // A store that refuses to open (a newer schema, a location it cannot take): the
        // record waits in the spool all the same.
        Lost(e);
    }
    Keep(std::move(entry), nullptr);
}

void LineStore::AddDoneToGone(const ProductionRecord& record, std::int64_t doneToGoneMs) {
    const std::scoped_lock lock(mutex_);
    try {
        if (DeliverLocked()) {
            Inner().AddDoneToGone(record, doneToGoneMs);
            return;
        }
    } catch (const StoreError& e) {
        Lost(e);
    } catch (const StoreRefusal& e) {
        Lost(e);
    }
    SpoolEntry entry;
    entry.kind = SpoolEntry::Kind::goneTime;
    entry.record = record;
    entry.doneToGoneMs = doneToGoneMs;
    Keep(std::move(entry), nullptr);
}

std::vector<ProductionRecord> LineStore::Records(const ReportFilter& filter) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.Records(filter); });
}

Report LineStore::MakeReport(const ReportFilter& filter) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.MakeReport(filter); });
}

std::vector<ProductionRecord> LineStore::History(std::string_view unitOrSerial) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.History(unitOrSerial); });
}

GroupedReport LineStore::MakeGroupedReport(const ReportFilter& filter,
                                           const std::vector<Grouping>& by, int failingBoards) {
    const std::scoped_lock lock(mutex_);
    return Through([&](RecordStore& s) { return s.MakeGroupedReport(filter, by, failingBoards); });
}

std::unique_ptr<LineStore> OpenLineStore(const std::string& location,
                                         const StoreSettings& settings) {
    // A location that can never work (of no known kind, or naming a password) is refused now,
    // not spooled for: the spool would keep it, secret and all.
    ParseLocation(location);
    std::unique_ptr<RecordSpool> spool;
    try {
        spool = std::make_unique<RecordSpool>(DefaultSpoolFile());
    } catch (const StoreRefusal&) {
        // No state folder: records that cannot be stored are failures, as without a spool.
    }
    return std::make_unique<LineStore>(
        [location, settings] { return OpenStore(location, settings); }, location, std::move(spool),
        settings);
}

}  // namespace tavox::store

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The local spool: what a line could not hand to its record store (records, the gone times of
// records, the settlements of serial numbers), kept in a SQLite file beside the user's state
// until the store takes it. Each entry names the store it is for; the file is made when the
// first entry comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "record_store.h"
#include "store_location.h"

namespace tavox::store {

class SqlConnection;

struct SpoolEntry {
    enum class Kind { record, goneTime, settlement };
    std::int64_t id = 0;  // the spool's own, in the order of arrival
    Kind kind = Kind::record;
    ProductionRecord record;  // record, goneTime
    std::int64_t doneToGoneMs = 0;
    std::string series;  // settlement
    Settlement settlement;
};

class RecordSpool {
  public:
    explicit RecordSpool(std::filesystem::path file);
    ~RecordSpool();
    RecordSpool(const RecordSpool&) = delete;
    RecordSpool& operator=(const RecordSpool&) = delete;

    const std::filesystem::path& File() const { return file_; }
    // Keeps the entry for the store at `location`; a StoreError when the file takes nothing.
    void Put(const std::string& location, const SpoolEntry& entry);
    // The oldest entries for `location` that the store has not refused, in order.
    std::vector<SpoolEntry> Oldest(const std::string& location, std::size_t count);
    // The store has taken the entry.
    void Remove(std::int64_t id);
    // The store refused the entry for good (a series it does not have, say): kept, but passed
    // over from now on, with the reason.
    void Hold(std::int64_t id, const std::string& why);
    // Entries for `location` still to deliver, and those held.
    std::size_t Waiting(const std::string& location);
    std::size_t Held(const std::string& location);

  private:
    SqlConnection* Open(bool create);
    std::filesystem::path file_;
    std::unique_ptr<SqlConnection> connection_;
};

// $XDG_STATE_HOME/tavox/spool.db, else ~/.local/state/tavox/spool.db.
std::filesystem::path DefaultSpoolFile(const EnvironmentLookup& env = ProcessEnvironment);

}  // namespace tavox::store

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The record store over either database: the same statements for SQLite and PostgreSQL, with the
// few differences taken from the connection's dialect.
#pragma once

#include <memory>

#include "record_store.h"
#include "sql_connection.h"

namespace tavox::store {

class SqlRecordStore final : public RecordStore {
  public:
    // Brings the schema up to date first (StoreRefusal for a newer one).
    SqlRecordStore(std::unique_ptr<SqlConnection> connection, std::string location);

    const std::string& Location() const override { return location_; }
    Series OpenSeries(const SeriesDefinition& wanted) override;
    std::optional<Series> FindSeries(std::string_view name) override;
    std::vector<Series> ListSeries() override;
    std::vector<std::uint64_t> Issue(std::string_view series,
                                     const std::vector<Recipient>& recipients) override;
    void Settle(std::string_view series, const std::vector<Settlement>& settlements) override;
    void Import(const SeriesDefinition& wanted, std::uint64_t next,
                const std::vector<std::uint64_t>& returned) override;
    void Add(const ProductionRecord& record) override;
    void AddDoneToGone(const ProductionRecord& record, std::int64_t doneToGoneMs) override;
    std::vector<ProductionRecord> Records(const ReportFilter& filter) override;
    std::vector<ProductionRecord> LatestRecords(const Socket& socket, int count) override;
    Report MakeReport(const ReportFilter& filter) override;
    std::vector<ProductionRecord> History(std::string_view unitOrSerial) override;
    GroupedReport MakeGroupedReport(const ReportFilter& filter, const std::vector<Grouping>& by,
                                    int failingBoards) override;

  private:
    Series OpenSeriesLocked(const SeriesDefinition& wanted);
    std::optional<Series> ReadSeries(std::string_view name, bool lock);
    void CountNumbers(Series& series, const ReportFilter& filter);
    // The records WHERE 1 = 1 `condition` (which may order and limit them).
    std::vector<ProductionRecord> SelectRecords(const std::string& condition,
                                                const std::vector<SqlValue>& params);
    void CountResults(Report& report, const ReportFilter& filter);
    std::string ForUpdate() const;
    std::string TimeColumn(std::string_view column) const;
    void AddHistory(std::string_view series, std::uint64_t number, std::string_view state,
                    const std::string& at, const Recipient* recipient);
    static std::vector<SqlValue> HistoryRow(std::string_view series, std::uint64_t number,
                                            std::string_view state, const std::string& at,
                                            const Recipient* recipient);

    std::unique_ptr<SqlConnection> connection_;
    std::string location_;
};

// "2026-12-14T16:05:05.123Z", the form every time in the store has.
std::string UtcNow();

}  // namespace tavox::store

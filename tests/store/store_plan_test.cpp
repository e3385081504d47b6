// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// No statement the store runs for a board reads the whole records table, or a series' every
// number: each statement of a board's work (and of a report) is caught on its way to the
// database and its plan asked for (SQLite's EXPLAIN QUERY PLAN, PostgreSQL's EXPLAIN with
// sequential scans priced out, so that one shows only where no index serves).
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "sql_record_store.h"
#include "store_contract.h"

namespace tavox::store::test {
namespace {

struct Statement {
    std::string sql;
    std::vector<SqlValue> params;
};

// Passes every call on, and keeps the statements while asked to.
class RecordingConnection final : public SqlConnection {
  public:
    explicit RecordingConnection(SqlConnection& inner) : inner_(inner) {}
    Dialect dialect() const override { return inner_.dialect(); }
    void Begin(bool write) override { inner_.Begin(write); }
    void Commit() override { inner_.Commit(); }
    void Rollback() noexcept override { inner_.Rollback(); }
    void Exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        Keep(sql, params);
        inner_.Exec(sql, params);
    }
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override {
        Keep(sql, params);
        return inner_.Query(sql, params);
    }
    bool HasTable(std::string_view name) override { return inner_.HasTable(name); }

    bool recording = false;
    std::vector<Statement> kept;

  private:
    void Keep(std::string_view sql, const std::vector<SqlValue>& params) {
        static const std::regex planned(R"(^\s*(SELECT|INSERT|UPDATE|DELETE|WITH)\b)",
                                        std::regex::icase);
        if (recording && std::regex_search(std::string(sql), planned))
            kept.push_back({std::string(sql), params});
    }
    SqlConnection& inner_;
};

// What a node of PostgreSQL's EXPLAIN (as JSON) and the nodes under it read: "whole T" for a
// table read whole, "index I" for each index searched.
void PlanFacts(const nlohmann::json& node, std::vector<std::string>& facts) {
    if (node.contains("Relation Name")) {
        const std::string type = node.value("Node Type", "");
        if (type == "Seq Scan" ||
            ((type == "Index Scan" || type == "Index Only Scan") && !node.contains("Index Cond")))
            facts.push_back("whole " + node["Relation Name"].get<std::string>());
    }
    if (node.contains("Index Name") && node.contains("Index Cond"))
        facts.push_back("index " + node["Index Name"].get<std::string>());
    if (node.contains("Plans")) {
        for (const nlohmann::json& child : node["Plans"])
            PlanFacts(child, facts);
    }
}

class StatementPlans {
  public:
    explicit StatementPlans(const std::string& location) {
        database_ = ConnectTo(location);
        // A sequential scan then shows only where no index can serve.
        if (database_->dialect() == Dialect::postgres)
            database_->Exec("SET enable_seqscan = off", {});
        recording_ = new RecordingConnection(*database_);
        store_ =
            std::make_unique<SqlRecordStore>(std::unique_ptr<SqlConnection>(recording_), location);
    }

    RecordStore& store() { return *store_; }

    // The statements `work` runs, each with what its plan reads (see PlanFacts).
    std::vector<std::pair<std::string, std::vector<std::string>>> PlansOf(
        const std::function<void(RecordStore&)>& work) {
        recording_->kept.clear();
        recording_->recording = true;
        work(*store_);
        recording_->recording = false;
        std::vector<std::pair<std::string, std::vector<std::string>>> found;
        for (const Statement& s : recording_->kept)
            found.emplace_back(s.sql, Facts(s));
        return found;
    }

  private:
    std::vector<std::string> Facts(const Statement& s) {
        std::vector<std::string> facts;
        if (database_->dialect() == Dialect::sqlite) {
            static const std::regex scan(R"(^SCAN (\w+))");
            static const std::regex search(R"(^SEARCH \w+ USING (?:COVERING )?INDEX (\w+))");
            for (const SqlRow& row : database_->Query("EXPLAIN QUERY PLAN " + s.sql, s.params)) {
                std::smatch m;
                const std::string detail = row.back().value_or("");
                if (std::regex_search(detail, m, scan))
                    facts.push_back("whole " + m[1].str());
                if (std::regex_search(detail, m, search))
                    facts.push_back("index " + m[1].str());
            }
        } else {
            const std::vector<SqlRow> rows =
                database_->Query("EXPLAIN (FORMAT JSON) " + s.sql, s.params);
            for (const nlohmann::json& plan : nlohmann::json::parse(rows.at(0).at(0).value()))
                PlanFacts(plan["Plan"], facts);
        }
        return facts;
    }

    std::unique_ptr<SqlConnection> database_;
    RecordingConnection* recording_ = nullptr;  // owned by store_
    std::unique_ptr<SqlRecordStore> store_;
};

ProductionRecord Finished(int channel, const std::string& started) {
    ProductionRecord r;
    r.started = started;
    r.ended = started;
    r.station = "st1";
    r.operatorLogin = "anna";
    r.version = "1.0.0";
    r.programmer = fmt::format("0000{:04X}", channel + 1);
    r.channel = channel;
    r.action = "program";
    r.project = "A.PACK";
    r.series = "board";
    r.result = "progDone";
    r.code = 2;
    r.passed = true;
    r.data = "{}";
    return r;
}

MATCHER_P(Reads, table, "") {
    return std::find(arg.second.begin(), arg.second.end(), "whole " + std::string(table)) !=
           arg.second.end();
}

MATCHER_P(Uses, index, "") {
    return std::find(arg.second.begin(), arg.second.end(), "index " + std::string(index)) !=
           arg.second.end();
}

TEST_P(RecordStoreContract, NoStatementOfABoardReadsEveryRecordOrNumber) {
    StatementPlans plans(backend_->Location());
    RecordStore& store = plans.store();
    store.OpenSeries({"board", 1, 1, std::nullopt});
    for (int i = 0; i < 40; ++i)
        store.Add(Finished(i % 4, fmt::format("2026-12-01T08:{:02}:00.000Z", i)));

    const auto board = plans.PlansOf([](RecordStore& s) {
        s.OpenSeries({"board", 1, 1, std::nullopt});
        const std::vector<std::uint64_t> numbers =
            s.Issue("board", {{"00000001", 0, "st1", "A.PACK"}, {"00000002", 1, "st1", "A.PACK"}});
        s.Settle("board", {{numbers[0], NumberFate::used}, {numbers[1], NumberFate::returned}});
        s.Issue("board", {{"00000002", 1, "st1", "A.PACK"}});  // takes the returned one again
        ProductionRecord r = Finished(1, "2026-12-01T09:00:00.000Z");
        r.serial = numbers[0];
        s.Add(r);
        s.AddDoneToGone(r, 2500);
        s.LatestRecords({"st1", "00000002", 1}, 10);
    });
    ASSERT_THAT(board, testing::Not(testing::IsEmpty()));
    EXPECT_THAT(board, testing::Each(testing::Not(Reads("records"))));
    EXPECT_THAT(board, testing::Each(testing::Not(Reads("serial_numbers"))));
    // A board taken out finds its record by its start, not among all of its socket's.
    for (const auto& statement : board) {
        if (statement.first.starts_with("UPDATE records")) {
            EXPECT_THAT(statement, Uses("records_by_start"));
        }
    }

    const auto reports = plans.PlansOf([](RecordStore& s) {
        ReportFilter filter;
        s.MakeReport(filter);
        filter.since = "2026-12-01T08:30:00.000Z";
        s.MakeReport(filter);
        filter.project = "A.PACK";
        filter.series = "board";
        filter.excludeSimulated = true;
        s.MakeReport(filter);
    });
    EXPECT_THAT(reports, testing::Each(testing::Not(Reads("records"))));

    // The first-pass yield of units reads the records on units (or those of the period), not
    // every record of a project.
    const auto grouped = plans.PlansOf([](RecordStore& s) {
        ReportFilter filter;
        s.MakeGroupedReport(filter, {}, 3);
        filter.since = "2026-12-01T08:30:00.000Z";
        s.MakeGroupedReport(filter, {}, 3);
    });
    int unitStatements = 0;
    for (const auto& statement : grouped) {
        if (statement.first.find("unit IS NOT NULL") != std::string::npos) {
            ++unitStatements;
            EXPECT_THAT(statement, testing::Not(Reads("records"))) << statement.first;
        }
    }
    EXPECT_EQ(unitStatements, 2);
}

}  // namespace
}  // namespace tavox::store::test

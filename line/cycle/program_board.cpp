// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/program_board.h"

#include <fmt/format.h>

#include "store_error.h"

namespace tavox::line {
namespace {

// Takes one board through its cycles and gathers the result in run_, which each step fills and Run
// returns. Run checks the unit's history, draws a number when the plan names a series, programs,
// settles the number, stores the record and, after a pass, verifies if asked. A step that stops
// the board before its first cycle leaves the reason through NotStarted; store failures after that
// only add to the problems. An object serves one Run, since run_ is not cleared, and its reference
// arguments must outlive it.
class BoardProgramming {
  public:
    BoardProgramming(store::RecordStore* store, int channel, const std::string& programmer,
                     const BoardPlan& plan, const RecordAuthor& author)
        : store_(store), channel_(channel), programmer_(programmer), plan_(plan), author_(author) {}

    BoardRun Run(Pacer& pacer, const std::function<void(const tavoxlink::Result&)>& onPhase,
                 const CallWatch& watch) {
        // Comes before a number is drawn, so a unit turned away costs none.
        if (!UnitMayBeProgrammed())
            return run_;
        std::optional<std::uint64_t> number;
        if (!plan_.series.empty()) {
            number = IssueNumber();
            if (!number)
                return run_;
        }
        BoardCycleRequest request{CycleKind::program,
                                  plan_.project,
                                  number ? std::optional<SerialPlace>(plan_.place) : std::nullopt,
                                  number,
                                  plan_.follow,
                                  plan_.placeCheck,
                                  &ProcessFingerprints(),
                                  programmer_};
        const BoardCycleReport programmed = Cycle(request, pacer, onPhase, watch);
        // The number is settled once, from the reach of the program cycle. The verify cycle's
        // report is dropped, so a failed verify cannot send a number back. A settlement problem is
        // kept as text and the run goes on.
        if (number) {
            if (std::string problem = SettleNumbers(
                    *store_, plan_.series, {{*number, programmed.reach}}, plan_.burnOnFail);
                !problem.empty())
                run_.problems.push_back(std::move(problem));
        }
        Record();
        if (programmed.passed && plan_.verify) {
            // Only the kind changes, so the verify cycle gets the same number and place as the
            // program cycle.
            request.kind = CycleKind::verify;
            Cycle(request, pacer, onPhase, watch);
            Record();
        }
        // Cycle has added at least one record by now, so back() is valid. The last cycle decides:
        // a program that passed and a verify that failed give passed = false.
        run_.outcome = run_.records.back().outcome;
        run_.passed = run_.records.back().passed;
        return run_;
    }

  private:
    std::optional<std::uint64_t> IssueNumber() {
        if (store_ == nullptr)
            return NotStarted(BoardRun::NotStarted::noSeries,
                              "no store to draw a serial number from");
        // SerialNumberError is itself a std::exception, so its handler must stand before the
        // general one, or an unfit number would be reported as unreachable.
        try {
            if (!store_->FindSeries(plan_.series))
                return NotStarted(BoardRun::NotStarted::noSeries,
                                  fmt::format("no serial number series '{}'", plan_.series));
            const std::vector<std::uint64_t> taken = IssueNumbers(
                *store_, plan_.series, {{programmer_, channel_, author_.station, plan_.project}},
                plan_.place);
            // One recipient was passed, so one number is due; the test also keeps front() off an
            // empty list.
            if (taken.size() != 1)
                return NotStarted(BoardRun::NotStarted::refused, "no serial number issued");
            return taken.front();
        } catch (const SerialNumberError& e) {
            // Numbers that no board can take went back untouched.
            return NotStarted(BoardRun::NotStarted::unfit, e.what());
        } catch (const store::StoreRefusal& e) {
            return NotStarted(BoardRun::NotStarted::refused,
                              fmt::format("no serial number issued: {}", e.what()));
        } catch (const std::exception& e) {
            return NotStarted(BoardRun::NotStarted::unreachable,
                              fmt::format("no serial number issued: {}", e.what()));
        }
    }

    // A unit that passed is programmed again only as rework, and its records say so.
    bool UnitMayBeProgrammed() {
        if (plan_.unit.empty() || store_ == nullptr)
            return true;
        bool passed = false;
        try {
            // One earlier pass is enough, even with failures after it; a passed verify does not
            // count.
            for (const store::ProductionRecord& r : store_->History(plan_.unit))
                passed = passed || (r.unit == plan_.unit && r.action == "program" && r.passed);
        } catch (const std::exception& e) {
            // An unknown history stops the board, as a pass could be hidden in it.
            NotStarted(BoardRun::NotStarted::unreachable,
                       fmt::format("the unit's history is not known: {}", e.what()));
            return false;
        }
        if (passed && !plan_.rework) {
            NotStarted(BoardRun::NotStarted::unitPassed,
                       fmt::format("the unit '{}' passed already: program it again as rework",
                                   plan_.unit));
            return false;
        }
        // Set from the history, not from the plan: a rework plan for a unit that never passed is
        // recorded with rework = false.
        reworked_ = passed;
        return true;
    }

    // The empty return value lets IssueNumber return this call directly; UnitMayBeProgrammed
    // ignores it.
    std::optional<std::uint64_t> NotStarted(BoardRun::NotStarted why, std::string text) {
        run_.notStarted = why;
        run_.outcome = {FileErr, std::move(text)};
        return std::nullopt;
    }

    // Adds a record to run_ even when RunBoardCycle throws, so that Record and the end of Run can
    // rely on the last one.
    BoardCycleReport Cycle(const BoardCycleRequest& request, Pacer& pacer,
                           const std::function<void(const tavoxlink::Result&)>& onPhase,
                           const CallWatch& watch) {
        BoardRecord record;
        record.time = std::chrono::system_clock::now();
        record.programmer = programmer_;
        record.channel = channel_;
        record.action = request.kind == CycleKind::program ? "program" : "verify";
        record.project = request.project;
        record.serial = request.number;
        record.unit = plan_.unit;
        record.rework = reworked_;
        const auto started = pacer.Now();
        BoardCycleReport report;
        try {
            report = RunBoardCycle(channel_, request, pacer, onPhase, watch);
        } catch (const std::exception& e) {
            // Whatever went wrong after the number was issued leaves its outcome unknown.
            report.outcome = {resNone, e.what()};
            report.reach = SerialReach::unknown;
        }
        record.phases = report.phases;
        record.outcome = report.outcome;
        record.passed = report.passed;
        record.note = report.note;
        record.fingerprint = report.fingerprint;
        record.duration =
            std::chrono::duration_cast<std::chrono::milliseconds>(pacer.Now() - started);
        run_.records.push_back(std::move(record));
        return report;
    }

    // Works on the last record, so it must follow its Cycle before the next one starts. A store
    // failure becomes a problem and leaves the board's outcome as it was.
    void Record() {
        if (store_ == nullptr)
            return;
        try {
            store_->Add(ToProductionRecord(run_.records.back(), author_, plan_.series));
        } catch (const std::exception& e) {
            run_.problems.push_back(fmt::format("the {} record is missing from the store: {}",
                                                run_.records.back().action, e.what()));
        }
    }

    store::RecordStore* store_;
    int channel_;
    const std::string& programmer_;
    const BoardPlan& plan_;
    bool reworked_ = false;
    const RecordAuthor& author_;
    BoardRun run_;
};

}  // namespace

// The temporary refers to these arguments, which stay alive until Run has returned its copy of the
// result.
BoardRun ProgramBoard(store::RecordStore* store, int channel, const std::string& programmer,
                      const BoardPlan& plan, const RecordAuthor& author, Pacer& pacer,
                      const std::function<void(const tavoxlink::Result&)>& onPhase,
                      const CallWatch& watch) {
    return BoardProgramming(store, channel, programmer, plan, author).Run(pacer, onPhase, watch);
}

}  // namespace tavox::line

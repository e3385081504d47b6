// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "session.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app.h"
#include "channel_selection.h"
#include "command_steps.h"
#include "engineer_gate.h"
#include "event_stream.h"
#include "gang.h"
#include "library_call.h"
#include "line_store.h"
#include "production_record.h"
#include "programmer_list.h"
#include "progress_view.h"
#include "record_log.h"
#include "record_store.h"
#include "release_gate.h"
#include "run_output.h"
#include "socket_progress.h"
#include "spool_notice.h"
#include "store_error.h"
#include "store_location.h"
#include "store_settings.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"
#include "unit_list.h"
#include "usage_error.h"
#include "whole_file.h"

#ifndef TAVOX_VERSION
#define TAVOX_VERSION "0"
#endif

namespace tavox::cli {
namespace {

class Session {
  public:
    Session(const Options& o, std::vector<Step> steps, std::ostream& out, std::ostream& err,
            std::istream& in, bool terminal)
        : o_(o),
          steps_(std::move(steps)),
          out_(out),
          err_(err),
          in_(in),
          results_(&out),
          identity_(CurrentIdentity(TAVOX_VERSION)) {
        // An image on stdout leaves the stream to it alone.
        for (const Step& step : steps_) {
            if (step.kind == StepKind::readback && step.readback.out == kStandardOutput)
                results_ = &err;
        }
        if (o.events) {
            auto events = std::make_unique<EventStream>(*results_);
            events_ = events.get();
            progress_ = std::move(events);
        } else if (o.json || o.quiet) {
            progress_ = std::make_unique<SilentProgress>();
        } else if (terminal && !o.plain) {
            progress_ = std::make_unique<TerminalProgress>(err);
        } else {
            progress_ = std::make_unique<PlainProgress>(err);
        }
    }

    int Run() {
        // Checked before the search, so a mistake costs no time.
        ParseChannels(o_.channels, TAVOX_MAX_CHANNELS);
        UnitList units(o_.units, o_.unitsFrom);
        if (!units.Empty() && !units.FromFile() && o_.repeat)
            throw UsageError(
                "--unit names the boards of one run: with --repeat give --units-from FILE");
        CheckExpectedFingerprint(o_.expect);
        const std::vector<std::string> wanted =
            o_.programmers.empty() ? std::vector<std::string>() : ParseProgrammers(o_.programmers);
        std::unique_ptr<RecordLog> log;
        if (!o_.log.empty()) {
            log = std::make_unique<RecordLog>(o_.log, LogFormatFor(o_.log));
            if (!log->Repaired().empty())
                err_ << "tavox: " << Printable(log->Repaired()) << "\n";
        }
        // Opened, and the series checked, before the search, so a mistake costs no time.
        const store::ChosenLocation where = store::ChooseLocation(o_.db);
        // Without serial numbers the devices can still be worked on when the store is out:
        // their records wait in the spool. A --repeat run connects again when it is back.
        // A lease is for a line that runs on (--repeat, auto): a single run would leave it unused.
        store::StoreSettings settings = store::ReadStoreSettings();
        if (!o_.repeat)
            settings.serialLease = 0;
        const std::unique_ptr<store::LineStore> records =
            store::OpenLineStore(where.location, settings);
        std::optional<store::Series> series;
        if (!o_.serial.empty()) {
            series = OpenSeriesOfRun(*records, SeriesFor(o_));
            WarnOfSimulatedSeries(err_, series->name, records->Location());
        }

        const std::optional<FoundProgrammers> found = FindProgrammers(wanted, o_.channels, err_);
        if (!found)
            return kNoProgrammer;
        const int count = found->count;
        const std::vector<Device>& devices = found->devices;
        CheckImageNames(devices);
        CheckProjects(devices.front());

        GangPlan plan{steps_, {records.get(), o_.series, identity_.station}, o_.burnOnFail};
        SystemPacer pacer;
        // The line's dashboard sees each socket's state (`tavox serve`).
        SocketProgress sockets(*progress_, where.location, identity_.station);
        StepContext context{pacer,
                            sockets,
                            {std::chrono::milliseconds(o_.poll), std::chrono::seconds(o_.timeout)},
                            &out_};
        ThreadExecutor executor;
        RunOutput output(o_, *results_, err_, events_);
        RunSummary totals;
        bool troubled = false;
        for (int run = 1;; ++run) {
            // Each run: a card file may have changed while the devices were changed.
            RequireOneRelease(steps_, devices, o_.expect, executor);
            if (run > 1 && units.FromFile() && units.Left() < devices.size()) {
                err_ << fmt::format("tavox: {} has {} units left for {} devices: the runs end\n",
                                    o_.unitsFrom, units.Left(), devices.size());
                break;
            }
            BoardsInSockets boards{units.Next(devices.size()), {}};
            if (Programs())
                boards.reworked = RefusePassedUnits(*records, boards.units, o_.rework);
            if (events_ != nullptr)
                events_->RunStarted(run, count, devices);
            int unlogged = 0;
            int unstored = 0;
            std::string storeError;
            std::string logError;
            const GangResult result = RunGang(
                devices, plan, context, executor,
                [&](const DeviceRecord& record) {
                    if (auto* board = dynamic_cast<TerminalProgress*>(progress_.get()))
                        board->Stop();
                    sockets.Recorded(record);
                    try {
                        records->Add(ToProductionRecord(record, identity_, o_.series));
                    } catch (const std::exception& e) {
                        ++unstored;
                        storeError = e.what();
                    }
                    if (log) {
                        if (std::string error = log->Append(record); !error.empty()) {
                            ++unlogged;
                            logError = std::move(error);
                        }
                    }
                    output.Record(record);
                },
                boards);
            RunSummary summary{run,
                               result.passed,
                               result.failed,
                               totals.totalPassed + result.passed,
                               totals.totalFailed + result.failed,
                               result.problems};
            if (unlogged > 0) {
                summary.problems.push_back(
                    fmt::format("{}: {} of {} records of this run are missing from it", logError,
                                unlogged, result.records.size()));
            }
            if (unstored > 0) {
                summary.problems.push_back(
                    fmt::format("{}: {} of {} records of this run are missing from it", storeError,
                                unstored, result.records.size()));
            }
            const store::StoreState stored = records->State();
            if (stored.waiting > 0) {
                // Kept, not lost: but not in the store that others read either.
                summary.problems.push_back(fmt::format(
                    "{}: {} {} wait in the spool {}; the next run that reaches the store "
                    "delivers them",
                    stored.problem, stored.waiting, stored.waiting == 1 ? "entry" : "entries",
                    stored.spoolFile));
            } else if (const std::string spooled = SpoolNotice(stored); !spooled.empty()) {
                err_ << "tavox: " << Printable(spooled) << "\n";
            }
            totals = summary;
            troubled = troubled || !summary.problems.empty();
            output.Summary(count, result, summary, records->Location());
            if (!o_.repeat || !NextRun(series ? records.get() : nullptr))
                break;
        }
        return totals.totalFailed > 0 || troubled ? kSomeFailed : kAllPassed;
    }

  private:
    // Whether the run programs boards: a unit that passed is refused then.
    bool Programs() const {
        return std::any_of(steps_.begin(), steps_.end(),
                           [](const Step& step) { return step.kind == StepKind::program; });
    }

    // Every device's read-back needs a file of its own, in a place that takes it.
    void CheckImageNames(const std::vector<Device>& devices) const {
        for (const Step& step : steps_) {
            if (step.kind != StepKind::readback)
                continue;
            if (step.readback.out == kStandardOutput) {
                if (devices.size() > 1)
                    throw UsageError(
                        "readback --out - writes one image to stdout: choose one programmer "
                        "with -c or -p");
                continue;
            }
            std::set<std::string> names;
            for (const Device& device : devices) {
                const std::string name = ExpandPattern(step.readback.out, device);
                if (!names.insert(name).second) {
                    throw UsageError(
                        "readback on several channels: put {channel} (or {programmer}, when "
                        "every programmer has a serial number) into --out");
                }
                if (const std::string why = WhyNotWritable(name); !why.empty())
                    throw UsageError(fmt::format("readback: cannot write {}: {}", name, why));
            }
        }
    }

    // Serial number blocks and read-backs are checked against the part that the project names,
    // on the first device, before any device is touched. A project that is not on the card yet
    // (downloaded by a step of this command) is checked by each device before it is used.
    void CheckProjects(const Device& first) const {
        std::string open;  // the card file the steps so far leave open
        for (const Step& step : steps_) {
            if (step.kind == StepKind::program || step.kind == StepKind::verify)
                open = step.file;
            const bool serial = step.kind == StepKind::program && step.serial;
            const bool readback = step.kind == StepKind::readback;
            if (!serial && !readback)
                continue;
            const std::string file = readback && !step.file.empty() ? step.file : open;
            if (file.empty())
                continue;
            const Outcome params = CallLibrary(first.channel, "GetProjParams", [&](auto r, auto t) {
                GetProjParams(first.channel, file.c_str(), r, t);
            });
            if (params.code != resOk)
                continue;
            const ProjectParameters project(params.text);
            if (serial) {
                if (const std::string problem = SerialRangeProblem(*step.serial, project.Memory());
                    !problem.empty())
                    throw UsageError(fmt::format("program {}: {}", file, problem));
                continue;
            }
            const ReadbackRequest& req = step.readback;
            const std::int64_t size =
                req.size ? *req.size : project.ProgramBytes(req.area).value_or(0);
            if (size == 0)
                continue;
            if (const std::string problem =
                    ReadbackRangeProblem(req.area, req.address, size, project.Memory());
                !problem.empty())
                throw UsageError(fmt::format("{} (project {})", problem, file));
        }
    }

    bool NextRun(store::RecordStore* records) {
        if (records != nullptr) {
            // Other stations may share the series: this is where it stands, not a promise.
            try {
                const std::optional<store::Series> s = records->FindSeries(o_.series);
                if (s)
                    err_ << fmt::format("series {}: next new number {}, {} returned waiting\n",
                                        s->name, s->next, s->returned);
            } catch (const store::StoreError& e) {
                // The next run asks again; without numbers its devices are not touched.
                err_ << "tavox: " << Printable(e.what()) << "\n";
            }
        }
        err_ << "Insert the next devices and press Enter (q and Enter to stop): " << std::flush;
        std::string answer;
        if (!std::getline(in_, answer))
            return false;
        return answer != "q" && answer != "Q";
    }

    const Options& o_;
    std::vector<Step> steps_;
    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
    std::ostream* results_;  // record lines, documents and the summary
    std::unique_ptr<ProgressSink> progress_;
    EventStream* events_ = nullptr;  // the progress sink, with --events
    RunIdentity identity_;
};

}  // namespace

int RunSession(const Options& o, std::vector<Step> steps, std::ostream& out, std::ostream& err,
               std::istream& in, bool terminal) {
    return Session(o, std::move(steps), out, err, in, terminal).Run();
}

}  // namespace tavox::cli

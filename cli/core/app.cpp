// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "auto_line.h"
#include "channel_selection.h"
#include "device_watch.h"
#include "event_stream.h"
#include "gang.h"
#include "library_call.h"
#include "line_store.h"
#include "production_record.h"
#include "programmer_list.h"
#include "progress_view.h"
#include "record_log.h"
#include "record_store.h"
#include "record_text.h"
#include "since_time.h"
#include "spool_notice.h"
#include "step.h"
#include "store_commands.h"
#include "store_error.h"
#include "store_location.h"
#include "store_settings.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"
#include "usage_error.h"
#include "whole_file.h"

#ifndef TAVOX_VERSION
#define TAVOX_VERSION "0"
#endif

namespace tavox::cli {
namespace {

struct Options {
    std::string channels = "all";
    std::string programmers;
    bool json = false;
    bool events = false;
    bool quiet = false;
    bool verbose = false;
    bool plain = false;
    bool repeat = false;
    bool watch = false;
    std::string log;
    int timeout = 300;
    int poll = 50;

    // Each subcommand keeps its own file, so chained subcommands do not share one.
    std::map<StepKind, std::string>
        file;  // FILE of program, verify, params, delete; PATH of download
    bool replace = false;

    std::string serial;
    std::string serialArea = "eeprom";
    std::string serialAddress = "0";
    std::string serialFormat = "u32le";
    int serialWidth = 8;
    std::string serialEnd;
    std::string series = "default";
    std::string serialState;  // gone: only to point the user to the import
    bool burnOnFail = false;

    std::optional<std::string> db;
    // series show NAME; series import FILE --series NAME
    std::string seriesName = "default";
    std::string importFile;
    // report
    std::string since;
    std::string until;
    bool includeSimulated = false;
    std::string project;
    std::string reportSeries;
    bool csv = false;

    std::string area = "flash";
    std::string out;
    std::string address = "0";
    std::string size;
    std::string format = "ihex";
};

struct Subcommand {
    StepKind kind;
    CLI::App* app;
};

// The subcommands that need no programmer.
struct StoreSubcommands {
    CLI::App* series = nullptr;
    CLI::App* list = nullptr;
    CLI::App* show = nullptr;
    CLI::App* import = nullptr;
    CLI::App* report = nullptr;
};

StoreSubcommands DefineStoreCommands(CLI::App& app, Options& o) {
    StoreSubcommands s;
    s.series = app.add_subcommand("series", "serial number series in the record store");
    s.series->require_subcommand(1, 1);
    s.list = s.series->add_subcommand("list", "every series with its numbers by state");
    s.show = s.series->add_subcommand("show", "one series in detail");
    s.show->add_option("NAME", o.seriesName, "series name")->capture_default_str();
    s.import = s.series->add_subcommand(
        "import",
        "take over the next number and the returned numbers of a serial state file "
        "of an earlier tavox, once, into a new series");
    s.import->add_option("FILE", o.importFile, "the JSON state file")->required();
    s.import->add_option("--series", o.seriesName, "the series that continues it")->required();
    s.report = app.add_subcommand(
        "report",
        "devices passed and failed per project and result, first-pass yield, serial "
        "numbers issued, used and returned");
    s.report->add_option("--since", o.since,
                         "from this time on: 2026-12-14, 2026-12-14T08:00 (UTC), or 12h, 7d "
                         "back from now");
    s.report->add_option("--until", o.until, "before this time, given as for --since");
    s.report->add_flag("--include-simulated", o.includeSimulated,
                       "count the records made on virtual programmers (TAVOX_SIM) too");
    s.report->add_option("--project", o.project, "only this project file");
    s.report->add_option("--series", o.reportSeries, "only this series");
    s.report->add_flag("--csv", o.csv, "CSV instead of a table");
    // --db and --json may also follow them.
    for (CLI::App* sub : {s.series, s.list, s.show, s.import, s.report})
        sub->fallthrough();
    return s;
}

std::vector<Subcommand> DefineCommandLine(CLI::App& app, Options& o) {
    app.set_version_flag("--version", "tavox " TAVOX_VERSION);
    app.require_subcommand(1, 0);
    CLI::Option* channels =
        app.add_option("-c,--channels", o.channels,
                       "channels to work on: all, or a list of numbers and ranges such as 0,2,4-7 "
                       "(channel numbers follow the USB order, which changes with hub and port)")
            ->capture_default_str()
            ->type_name("LIST");
    app.add_option("-p,--programmer", o.programmers,
                   "programmers to work on by serial number: SERIAL[,SERIAL...] as tavox list "
                   "shows them; devices, serial numbers and records follow this order; an unknown "
                   "one stops before any device with exit status 3")
        ->type_name("SERIAL[,SERIAL...]")
        ->excludes(channels);
    CLI::Option* json =
        app.add_flag("--json", o.json, "machine output: one JSON document per gang run on stdout");
    app.add_flag("--events", o.events,
                 "machine output as it happens: one JSON object per line on stdout for each run, "
                 "step start, phase, device record and summary")
        ->excludes(json);
    CLI::Option* quiet =
        app.add_flag("-q,--quiet", o.quiet, "print only the failed devices and the summary");
    app.add_flag("-v,--verbose", o.verbose,
                 "also show each library call with its result code and text, on stderr")
        ->excludes(quiet);
    app.add_flag("--plain", o.plain,
                 "plain progress lines instead of progress bars, also on a terminal");
    app.add_option("--log", o.log,
                   "also append each production record to FILE (.csv or .jsonl), as an export "
                   "of the record store; lines are written whole, a partial last line left by a "
                   "crash is removed, and a record that cannot be written fails the run (exit "
                   "status 1) after every record and the summary are shown; a file that is no "
                   "tavox log of its format, and a symbolic link owned by another user than "
                   "root, are refused and left as they are")
        ->type_name("FILE");
    app.add_option("--db", o.db,
                   "the record store: sqlite:PATH or postgresql://USER@HOST/DB (default: "
                   "TAVOX_DB, then db in /etc/tavox/tavox.conf, then "
                   "sqlite:~/.local/state/tavox/line.db)");
    app.add_flag("--repeat", o.repeat,
                 "after each gang run wait for Enter and run again (q and Enter to stop); the "
                 "counters run on");
    app.add_option("--timeout", o.timeout, "seconds a cycle may take")
        ->capture_default_str()
        ->check(CLI::Range(1, 86400));
    app.add_option("--poll", o.poll, "milliseconds between status polls during a cycle")
        ->capture_default_str()
        ->check(CLI::Range(10, 5000));

    std::vector<Subcommand> subs;
    const auto add = [&](StepKind kind, const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        sub->fallthrough();
        subs.push_back({kind, sub});
        return sub;
    };
    add(StepKind::list, "list",
        "search and show per channel the serial number, the InitChannel and CheckProgrammer "
        "verdicts and the card's files")
        ->add_flag("--watch", o.watch,
                   "then print programmers plugged in and removed until interrupted (Ctrl+C)");
    add(StepKind::files, "files", "list the project files on each programmer's card");
    add(StepKind::params, "params", "show the parameters of a project on the card")
        ->add_option("FILE", o.file[StepKind::params], "project file on the card")
        ->required();
    CLI::App* download = add(StepKind::download, "download", "load a PC file onto the cards");
    download
        ->add_option("PATH", o.file[StepKind::download],
                     "project file on the PC (.pack, .pac, .enu ...)")
        ->required();
    download->add_flag("--replace", o.replace, "delete a card file of the same name first");
    add(StepKind::remove, "delete", "remove a project file from the cards")
        ->add_option("FILE", o.file[StepKind::remove], "project file on the card")
        ->required();

    CLI::App* program = add(StepKind::program, "program", "program the targets from a card file");
    program->add_option("FILE", o.file[StepKind::program], "project file on the card")->required();
    CLI::Option* serial = program->add_option(
        "--serial", o.serial,
        "write a serial number into each device before its cycle: START[:STEP], one number per "
        "device in channel order");
    program->add_option("--serial-area", o.serialArea, "flash, eeprom or userrow")
        ->capture_default_str()
        ->needs(serial);
    program->add_option("--serial-address", o.serialAddress, "byte address of the number")
        ->capture_default_str()
        ->needs(serial);
    program->add_option("--serial-format", o.serialFormat, "u32le, u32be, ascii or hex")
        ->capture_default_str()
        ->needs(serial);
    program->add_option("--serial-width", o.serialWidth, "digits of the ascii and hex formats")
        ->capture_default_str()
        ->check(CLI::Range(1, 32))
        ->needs(serial);
    program->add_option("--serial-end", o.serialEnd, "the last number the series may give")
        ->needs(serial);
    program
        ->add_option("--series", o.series,
                     "the series in the record store that gives the numbers; created on first "
                     "use with --serial's start and step")
        ->capture_default_str()
        ->needs(serial);
    program->add_option("--serial-state", o.serialState,
                        "no longer kept: see 'tavox series import --help'");
    program
        ->add_flag("--serial-burn-on-fail", o.burnOnFail,
                   "every number issued is used up, also when it provably never reached the "
                   "chip (a device that failed after its number was sent always keeps it)")
        ->needs(serial);

    add(StepKind::verify, "verify", "verify the targets against a card file")
        ->add_option("FILE", o.file[StepKind::verify], "project file on the card")
        ->required();
    add(StepKind::erase, "erase", "erase the targets")
        ->add_option("-f,--file", o.file[StepKind::erase], "open this card file first");
    add(StepKind::check, "check", "blank check and target voltage")
        ->add_option("-f,--file", o.file[StepKind::check], "open this card file first");
    add(StepKind::fuses, "fuses", "read the lock bits, fuse bytes and calibration bytes")
        ->add_option("-f,--file", o.file[StepKind::fuses], "open this card file first");
    add(StepKind::voltage, "voltage", "measure the target supply voltage");
    CLI::App* readback = add(StepKind::readback, "readback", "read target memory back into a file");
    readback->add_option("--area", o.area, "flash, eeprom or userrow")->capture_default_str();
    readback
        ->add_option("--out", o.out,
                     "image file, written whole or not at all; {channel} and {programmer} in the "
                     "name are filled in; - writes the image to stdout and everything else to "
                     "stderr")
        ->required();
    readback->add_option("--format", o.format, "ihex (Intel HEX) or bin")->capture_default_str();
    readback->add_option("--address", o.address, "first byte address")->capture_default_str();
    readback->add_option("--size", o.size,
                         "bytes to read; default: what the open project programs in the area");
    readback->add_option("-f,--file", o.file[StepKind::readback], "open this card file first");
    add(StepKind::release, "release", "release the targets");
    // Set last, so the subcommands' help does not repeat it.
    app.footer(
        "Several subcommands on one command line run one after another on the same "
        "programmers; a device that fails a step is left out of the steps after it. A verify "
        "after a program with --serial compares each chip with its own number in place.\n"
        "Output: stdout carries only results (record lines and the summary, --json documents, "
        "--events lines, an image with --out -); progress bars, phase lines, -v calls, prompts "
        "and messages go to stderr.\n"
        "Exit status: 0 every device passed, 1 a device failed or a log, the record store or "
        "standard output could not be written, 2 usage error (an empty value of an option or "
        "argument included), 3 no programmer found (or not the one asked for).\n"
        "Every run writes a record per device and step into the record store and names the "
        "store in its summary. Every time stored, logged or streamed is UTC.\n"
        "Environment: TAVOX_SIM=N or TAVOX_SIM=BENCH.json runs on virtual programmers (its "
        "records are marked simulated, and report leaves them out); TAVOX_DB chooses the record "
        "store; TAVOX_CONFIG replaces /etc/tavox/tavox.conf.");
    return subs;
}

Step BuildStep(StepKind kind, Options& o) {
    Step step;
    step.kind = kind;
    step.file = o.file[kind];
    switch (kind) {
        case StepKind::download:
            if (!std::filesystem::is_regular_file(step.file))
                throw UsageError(fmt::format("download: no such file: {}", step.file));
            // Read whole before any card is touched: --replace deletes the card's file first.
            if (const std::string why = WhyNotReadable(step.file); !why.empty())
                throw UsageError(fmt::format("download: cannot read {}: {}", step.file, why));
            step.replace = o.replace;
            break;
        case StepKind::readback:
            step.readback.area = ParseSerialArea(o.area);
            step.readback.out = o.out;
            step.readback.address = ParseAddress(o.address);
            if (!o.size.empty()) {
                step.readback.size = ParseAddress(o.size);
                if (*step.readback.size == 0)
                    throw UsageError("readback: --size must be at least 1");
            }
            step.readback.format = ParseImageFormat(o.format);
            break;
        case StepKind::program:
            if (!o.serial.empty()) {
                SerialInjection injection;
                injection.area = ParseSerialArea(o.serialArea);
                injection.address = ParseAddress(o.serialAddress);
                injection.format = ParseSerialFormat(o.serialFormat);
                injection.width = o.serialWidth;
                const SerialSeries series = ParseSerialSeries(o.serial);
                CheckOverwriteBlock(
                    injection.address,
                    EncodeSerial(series.start, injection.format, injection.width).size());
                step.serial = injection;
            }
            break;
        default:
            break;
    }
    return step;
}

// The series a program run's numbers come from, as the command line gives it.
store::SeriesDefinition SeriesFor(const Options& o) {
    const SerialSeries series = ParseSerialSeries(o.serial);
    store::SeriesDefinition wanted{o.series, series.start, series.step, std::nullopt};
    if (!o.serialEnd.empty()) {
        const SerialSeries end = ParseSerialSeries(o.serialEnd);
        if (o.serialEnd.find(':') != std::string::npos || end.start < series.start)
            throw UsageError(fmt::format("invalid --serial-end '{}': give a number of {} or more",
                                         o.serialEnd, series.start));
        wanted.end = end.start;
    }
    return wanted;
}

// tavox -v: every library call on stderr; repeats of an unchanged status poll are left out.
class CallPrinter {
  public:
    explicit CallPrinter(std::ostream& err) : err_(err) {}

    void operator()(int channel, std::string_view function, const Outcome& outcome) {
        const std::scoped_lock lock(mutex_);
        if (function == "GetProgStatus") {
            const auto [at, fresh] = lastStatus_.try_emplace(channel, outcome);
            if (!fresh && at->second.code == outcome.code && at->second.text == outcome.text)
                return;
            at->second = outcome;
        }
        std::string text = outcome.text;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
            text.replace(at, 2, " | ");
        const std::string where =
            channel < 0 ? std::string("     ") : fmt::format("ch {:>2}", channel);
        err_ << fmt::format("{}  {} -> {} ({}) \"{}\"\n", where, function,
                            TPrgResultName(outcome.code), outcome.code, Printable(text))
             << std::flush;
    }

  private:
    std::ostream& err_;
    std::mutex mutex_;
    std::map<int, Outcome> lastStatus_;
};

// Leaves the call observer as it found it, also when the session ends with an exception.
class WatchedCalls {
  public:
    explicit WatchedCalls(CallObserver observer) { SetCallObserver(std::move(observer)); }
    ~WatchedCalls() { SetCallObserver({}); }
    WatchedCalls(const WatchedCalls&) = delete;
    WatchedCalls& operator=(const WatchedCalls&) = delete;
};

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
            series = records->OpenSeries(SeriesFor(o_));
            WarnOfSimulatedSeries(err_, series->name, records->Location());
        }

        AbortAll();
        const int count = CountChannels();
        if (count == 0) {
            err_ << "tavox: no programmer found\n";
            return kNoProgrammer;
        }
        const std::optional<std::vector<Device>> chosen =
            ChooseDevices(wanted, o_.channels, ProgrammerSerials(count), err_);
        if (!chosen)
            return kNoProgrammer;
        const std::vector<Device>& devices = *chosen;
        CheckImageNames(devices);
        CheckProjects(devices.front());

        GangPlan plan{steps_, {records.get(), o_.series, identity_.station}, o_.burnOnFail};
        SystemPacer pacer;
        StepContext context{pacer,
                            *progress_,
                            {std::chrono::milliseconds(o_.poll), std::chrono::seconds(o_.timeout)},
                            &out_};
        ThreadExecutor executor;
        RunSummary totals;
        bool troubled = false;
        for (int run = 1;; ++run) {
            if (events_ != nullptr)
                events_->RunStarted(run, count, devices);
            int unlogged = 0;
            int unstored = 0;
            std::string storeError;
            std::string logError;
            const GangResult result =
                RunGang(devices, plan, context, executor, [&](const DeviceRecord& record) {
                    if (auto* board = dynamic_cast<TerminalProgress*>(progress_.get()))
                        board->Stop();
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
                    if (!o_.json && !o_.events && (!o_.quiet || !record.passed))
                        *results_ << RecordText(record) << std::flush;
                });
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
            Report(count, result, summary, records->Location());
            if (!o_.repeat || !NextRun(series ? records.get() : nullptr))
                break;
        }
        return totals.totalFailed > 0 || troubled ? kSomeFailed : kAllPassed;
    }

  private:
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

    void Report(int count, const GangResult& result, const RunSummary& summary,
                const std::string& store) {
        if (results_ != &err_) {
            for (const std::string& problem : summary.problems)
                err_ << "tavox: " << Printable(problem) << "\n";
        }
        if (events_ != nullptr) {
            events_->Summary(summary);
            return;
        }
        if (o_.json) {
            nlohmann::ordered_json doc = {{"run", summary.run},
                                          {"programmers", count},
                                          {"store", store.empty() ? nlohmann::ordered_json()
                                                                  : nlohmann::ordered_json(store)}};
            nlohmann::ordered_json records = nlohmann::ordered_json::array();
            for (const DeviceRecord& r : result.records)
                records.push_back(nlohmann::ordered_json::parse(RecordJson(r)));
            doc["records"] = records;
            doc["summary"] = {{"passed", summary.passed},
                              {"failed", summary.failed},
                              {"total_passed", summary.totalPassed},
                              {"total_failed", summary.totalFailed},
                              {"problems", summary.problems},
                              {"simulated", tavoxlink::UsesVirtualProgrammers()}};
            *results_ << SafeJson(doc) << "\n" << std::flush;
            return;
        }
        *results_ << fmt::format("run {}: {} passed, {} failed", summary.run, summary.passed,
                                 summary.failed);
        if (o_.repeat)
            *results_ << fmt::format("  (total {} passed, {} failed)", summary.totalPassed,
                                     summary.totalFailed);
        *results_ << "\n";
        for (const std::string& problem : summary.problems)
            *results_ << fmt::format("run {}: {}\n", summary.run, Printable(problem));
        if (!store.empty())
            *results_ << fmt::format("records in {}{}\n", store, SimulatedMark());
        *results_ << std::flush;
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

int RunStoreCommand(const StoreSubcommands& s, const Options& o, std::ostream& out) {
    const store::ChosenLocation where = store::ChooseLocation(o.db);
    const std::unique_ptr<store::RecordStore> records = store::OpenStore(where.location);
    const TableFormat format = o.json  ? TableFormat::json
                               : o.csv ? TableFormat::csv
                                       : TableFormat::text;
    if (s.list->parsed()) {
        ListSeries(*records, where.source, format, out);
    } else if (s.show->parsed()) {
        ShowSeries(*records, where.source, o.seriesName, format, out);
    } else if (s.import->parsed()) {
        ImportSeries(*records, o.importFile, o.seriesName, out);
    } else {
        store::ReportFilter filter;
        const auto now = std::chrono::system_clock::now();
        if (!o.since.empty())
            filter.since = ParseReportTime("--since", o.since, now);
        if (!o.until.empty())
            filter.until = ParseReportTime("--until", o.until, now);
        filter.excludeSimulated = !o.includeSimulated;
        if (!o.project.empty())
            filter.project = o.project;
        if (!o.reportSeries.empty())
            filter.series = o.reportSeries;
        PrintReport(*records, where.source, filter, format, out);
    }
    return kAllPassed;
}

// Results that did not reach stdout (a full disk under "> result.txt", a reader that closed its
// pipe) are a failure; the records are in the store all the same.
int ResultsWritten(int status, std::ostream& out, std::ostream& err) {
    if (out.flush())
        return status;
    err << "tavox: cannot write the results to standard output\n" << std::flush;
    return status == kAllPassed ? kSomeFailed : status;
}

// An empty value, as an unset shell variable gives, would quietly stand for "every programmer",
// "no serial number", "no log" or a default: every option and argument that takes a value refuses
// it, in every subcommand given.
void RefuseEmptyValues(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size() == 0 || option->count() == 0)
            continue;  // a flag, or not given
        for (const std::string& value : option->results()) {
            if (value.empty()) {
                throw UsageError(
                    fmt::format("{}{} is given an empty value: give one, or leave it out",
                                option->get_lnames().empty() && option->get_snames().empty()
                                    ? app.get_name() + " "
                                    : "",
                                option->get_name()));
            }
        }
    }
    for (const CLI::App* sub : app.get_subcommands())
        RefuseEmptyValues(*sub);
}

// The first word that is neither an option, an option's value nor a subcommand, when no
// subcommand was recognised.
std::string UnknownSubcommand(CLI::App& app, int argc, const char* const* argv) {
    if (!app.get_subcommands().empty())
        return {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) {
            const CLI::Option* option =
                word.find('=') == std::string::npos ? app.get_option_no_throw(word) : nullptr;
            if (option != nullptr && option->get_type_size() > 0)
                ++i;  // its value
            continue;
        }
        const auto named =
            app.get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; });
        if (named.empty())
            return word;
    }
    return {};
}

}  // namespace

int RunApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           std::istream& in, bool terminal) {
    CLI::App app{
        "Gang programming with Tavox programmers: every action runs on all chosen "
        "channels at once.",
        "tavox"};
    Options o;
    const std::vector<Subcommand> subs = DefineCommandLine(app, o);
    const StoreSubcommands storeCommands = DefineStoreCommands(app, o);
    CLI::App* const unattended = app.add_subcommand(
        "auto",
        "run a line unattended: each channel programs every board put into its socket once (and "
        "verifies it), shows pass or fail until the board is taken out, and arms again, until "
        "interrupted (Ctrl+C ends it after the running cycles); give program FILE and, if "
        "wanted, verify FILE after it");
    unattended->fallthrough();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        if (const std::string unknown = UnknownSubcommand(app, argc, argv); !unknown.empty()) {
            err << "tavox: unknown subcommand '" << Printable(unknown)
                << "'\nRun 'tavox --help'.\n";
            return kUsage;
        }
        err << "tavox: " << PrintableLines(e.what())
            << "\nRun 'tavox --help' or 'tavox SUBCOMMAND --help'.\n";
        return kUsage;
    }
    try {
        RefuseEmptyValues(app);
        if (!o.serialState.empty()) {
            throw UsageError(fmt::format(
                "--serial-state is gone: serial numbers live in the record store now. Take the "
                "numbers of {} over once with 'tavox series import {} --series NAME', then give "
                "--series NAME",
                o.serialState, o.serialState));
        }
        if (storeCommands.series->parsed() || storeCommands.report->parsed()) {
            if (app.get_subcommands().size() > 1)
                throw UsageError("series and report run on their own, without other subcommands");
            return ResultsWritten(RunStoreCommand(storeCommands, o, out), out, err);
        }
        std::vector<Step> steps;
        for (const CLI::App* parsed : app.get_subcommands()) {
            for (const Subcommand& sub : subs) {
                if (sub.app == parsed)
                    steps.push_back(BuildStep(sub.kind, o));
            }
        }
        CallObserver observer;
        if (o.verbose) {
            observer = [printer = std::make_shared<CallPrinter>(err)](
                           int channel, std::string_view function, const Outcome& outcome) {
                (*printer)(channel, function, outcome);
            };
        }
        const WatchedCalls watched(std::move(observer));
        if (unattended->parsed()) {
            if (o.json || o.repeat || o.watch || o.quiet || !o.log.empty())
                throw UsageError(
                    "auto runs until interrupted and reports each board as it is done: "
                    "--json, --repeat, --quiet, --log and list --watch do not go with it "
                    "(--events does; the record store keeps every board)");
            AutoRequest request;
            request.steps = std::move(steps);
            request.channels = o.channels;
            request.programmers = o.programmers;
            request.events = o.events;
            request.plain = o.plain;
            request.follow = {std::chrono::milliseconds(o.poll), std::chrono::seconds(o.timeout)};
            request.db = o.db;
            if (!o.serial.empty())
                request.series = SeriesFor(o);
            request.burnOnFail = o.burnOnFail;
            return ResultsWritten(RunAutoLine(request, out, err, terminal), out, err);
        }
        // Heard from the start, so that nothing that happens during the list is lost.
        std::optional<DeviceWatch> watch;
        if (o.watch)
            watch.emplace();
        const int status =
            ResultsWritten(Session(o, std::move(steps), out, err, in, terminal).Run(), out, err);
        if (status != kAllPassed && !out)
            return status;
        // Also after a search that found nothing: the programmer may be plugged in next.
        return watch ? ResultsWritten(watch->RunUntilInterrupted(out), out, err) : status;
    } catch (const UsageError& e) {
        err << "tavox: " << PrintableLines(e.what()) << "\n";
        return kUsage;
    } catch (const store::StoreRefusal& e) {
        err << "tavox: " << e.what() << "\n";
        return kUsage;
    } catch (const std::exception& e) {
        err << "tavox: " << PrintableLines(e.what()) << "\n";
        return kSomeFailed;
    }
}

}  // namespace tavox::cli

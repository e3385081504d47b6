// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "usage_error.h"

#ifndef TAVOX_VERSION
// Builds the command line on a CLI11 app and checks what was parsed. The Define functions bind
// each option to a field of one Options object, so that object must outlive the parsing that fills
// it. DefineCommandLine adds the steps first, then the record store's commands, then auto, and
// returns pointers to subcommands that the app owns. RefuseEmptyValues and UnknownSubcommand make
// sense only after a parse, because they ask the app which options and subcommands it met.
#define TAVOX_VERSION "0"
#endif

namespace tavox::cli {
namespace {

// The pointers returned belong to `app` and are valid as long as it lives; the caller compares or
// queries them but must not delete them.
StoreSubcommands DefineStoreCommands(CLI::App& app, Options& o) {
    StoreSubcommands s;
    s.series = app.add_subcommand("series", "serial number series in the record store");
    // Exactly one of list, show and import must follow, so "series" alone is a usage error and two
    // of them cannot be combined.
    s.series->require_subcommand(1, 1);
    s.list = s.series->add_subcommand("list", "every series with its numbers by state");
    s.show = s.series->add_subcommand("show", "one series in detail");
    // A name without dashes makes this a positional argument. It is not required: left out,
    // seriesName keeps its initial "default", which the help shows too.
    s.show->add_option("NAME", o.seriesName, "series name")->capture_default_str();
    s.import = s.series->add_subcommand(
        "import",
        "take over the next number and the returned numbers of a serial state file "
        "of an earlier tavox, once, into a new series");
    s.import->add_option("FILE", o.importFile, "the JSON state file")->required();
    // Writes the same field as NAME of show, which is harmless as only one of the two can be
    // given. Being required, it keeps an import from going into "default" unasked.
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
    // Has a field of its own because seriesName starts as "default", which would look like a
    // choice of series even when the option is left out.
    s.report->add_option("--series", o.reportSeries, "only this series");
    s.report->add_flag("--csv", o.csv, "CSV instead of tables (each table after a blank line)");
    s.report
        ->add_option("--by", o.reportBy,
                     "group the records by programmer, station, operator, channel, day or hour "
                     "(several: --by programmer,hour)")
        ->delimiter(',')
        ->type_name("GROUPING");
    s.history = app.add_subcommand(
        "history",
        "every attempt on one board (its unit, as scanned) or serial number: time, station, "
        "programmer, channel, operator, project and release, steps and result");
    s.history->add_option("UNIT|SERIAL", o.historyOf, "the unit's text, or a serial number")
        ->required();
    // --db and --json may also follow them.
    for (CLI::App* sub : {s.series, s.list, s.show, s.import, s.report, s.history})
        sub->fallthrough();
    return s;
}

std::vector<Subcommand> DefineStepCommands(CLI::App& app, Options& o) {
    app.set_version_flag("--version", "tavox " TAVOX_VERSION);
    // At least one subcommand; the 0 means no upper limit, which is what lets several steps be
    // chained on one command line.
    app.require_subcommand(1, 0);
    // The pointer is kept so that --programmer can exclude this option below. Only an option that
    // is given counts, so the default "all" does not clash with -p.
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
    // Defined before --events, which needs the pointer. CLI11 applies an exclusion both ways, so
    // it is enough to declare it on one of the two.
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
    // The field is an optional: without --db it stays unset, which can be told apart from a store
    // that was named.
    app.add_option("--db", o.db,
                   "the record store: sqlite:PATH or postgresql://USER@HOST/DB (default: "
                   "TAVOX_DB, then db in /etc/tavox/tavox.conf, then "
                   "sqlite:~/.local/state/tavox/line.db)");
    app.add_flag("--repeat", o.repeat,
                 "after each gang run wait for Enter and run again (q and Enter to stop); the "
                 "counters run on");
    // The range includes both ends and is checked while parsing, so a timeout of 0 or a negative
    // one never gets into the options.
    app.add_option("--timeout", o.timeout, "seconds a cycle may take")
        ->capture_default_str()
        ->check(CLI::Range(1, 86400));
    app.add_option("--poll", o.poll, "milliseconds between status polls during a cycle")
        ->capture_default_str()
        ->check(CLI::Range(10, 5000));

    // Filled in the order of the add calls below, which is the order of the help and not the order
    // in which a user chains the steps.
    std::vector<Subcommand> subs;
    // Ties a step's kind to its CLI11 subcommand and returns the subcommand, so that its own
    // options can be chained on. Fallthrough lets the app's options follow it, as in "program FILE
    // --json".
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
    // operator[] creates the map entry here and CLI11 keeps a reference to its text. That holds
    // because a std::map never moves its entries when others are added; a container that does
    // would leave the option writing to freed memory. It also means the entry exists, with an
    // empty text, when the subcommand is not given.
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
    // Kept as a pointer because the options below need it: "--serial-area flash" without --serial
    // is refused while parsing. Their defaults do not count as given, so a plain program run
    // passes.
    CLI::Option* serial = program->add_option(
        "--serial", o.serial,
        "write a serial number into each device before its cycle: START[:STEP], one number per "
        "device in channel order");
    program->add_option("--serial-area", o.serialArea, "flash, eeprom or userrow")
        ->capture_default_str()
        ->needs(serial);
    // Address and format are taken as text; nothing here checks that they are a number or a known
    // name.
    program->add_option("--serial-address", o.serialAddress, "byte address of the number")
        ->capture_default_str()
        ->needs(serial);
    program->add_option("--serial-format", o.serialFormat, "u32le, u32be, ascii or hex")
        ->capture_default_str()
        ->needs(serial);
    // CLI11 checks only a width that is given; the default of 8 lies within the range anyway.
    program->add_option("--serial-width", o.serialWidth, "digits of the ascii and hex formats")
        ->capture_default_str()
        ->check(CLI::Range(1, 32))
        ->needs(serial);
    // Shows no default in the help, as there is none: without it the field stays empty.
    program->add_option("--serial-end", o.serialEnd, "the last number the series may give")
        ->needs(serial);
    program
        ->add_option("--series", o.series,
                     "the series in the record store that gives the numbers; created on first "
                     "use with --serial's start and step")
        ->capture_default_str()
        ->needs(serial);
    // Unlike its neighbours it does not need --serial, so a command line that still carries it
    // gets past the parser with or without a serial number.
    program->add_option("--serial-state", o.serialState,
                        "no longer kept: see 'tavox series import --help'");
    program
        ->add_flag("--serial-burn-on-fail", o.burnOnFail,
                   "every number issued is used up, also when it provably never reached the "
                   "chip (a device that failed after its number was sent always keeps it)")
        ->needs(serial);

    // Bound as plain text: neither its length nor its digits are checked here.
    program->add_option("--expect", o.expect,
                        "the release every card must hold: its fingerprint as tavox params shows "
                        "it (12 digits) or whole; the run does not start otherwise");

    CLI::App* verify = add(StepKind::verify, "verify", "verify the targets against a card file");
    verify->add_option("FILE", o.file[StepKind::verify], "project file on the card")->required();
    // The boards in the sockets, named by their labels.
    for (CLI::App* production : {program, verify}) {
        // No delimiter is set, so o.units receives the whole list as one text, commas included.
        CLI::Option* unit =
            production
                ->add_option("--unit", o.units,
                             "the boards' units (label or barcode texts), one per device in "
                             "device order (as -p orders them): ID[,ID...]")
                ->type_name("ID[,ID...]");
        production
            ->add_option("--units-from", o.unitsFrom,
                         "take the units from FILE, one per line, in order (run after run with "
                         "--repeat)")
            ->excludes(unit)
            ->type_name("FILE");
    }
    program->add_flag("--rework", o.rework,
                      "program boards whose unit passed already (without it they are refused); "
                      "the records say rework");
    // The file is an option here and not a required argument, as it is for program and verify:
    // erase, check, fuses and readback can be given without one, and their map entry then stays
    // empty.
    add(StepKind::erase, "erase", "erase the targets")
        ->add_option("-f,--file", o.file[StepKind::erase], "open this card file first");
    add(StepKind::check, "check", "blank check and target voltage")
        ->add_option("-f,--file", o.file[StepKind::check], "open this card file first");
    add(StepKind::fuses, "fuses", "read the lock bits, fuse bytes and calibration bytes")
        ->add_option("-f,--file", o.file[StepKind::fuses], "open this card file first");
    add(StepKind::voltage, "voltage", "measure the target supply voltage");
    CLI::App* readback = add(StepKind::readback, "readback", "read target memory back into a file");
    // Area, format and address show their defaults in the help; all of them, like the size, are
    // taken as text without a check at this point.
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

// Not added to the list of steps, since it has no step kind: it is returned on its own and says
// how the program and verify steps given after it are to be run. Fallthrough lets the app's
// options follow it too.
CLI::App* DefineAutoCommand(CLI::App& app) {
    CLI::App* const unattended = app.add_subcommand(
        "auto",
        "run a line unattended: each channel programs every board put into its socket once (and "
        "verifies it), shows pass or fail until the board is taken out, and arms again, until "
        "interrupted (Ctrl+C ends it after the running cycles); give program FILE and, if "
        "wanted, verify FILE after it");
    unattended->fallthrough();
    return unattended;
}

}  // namespace

// The order of these calls is the order of the subcommands in the help. The three groups are kept
// apart so that a caller can tell steps, which need programmers, from the record store's commands.
CommandLine DefineCommandLine(CLI::App& app, Options& o) {
    CommandLine line;
    line.steps = DefineStepCommands(app, o);
    line.store = DefineStoreCommands(app, o);
    line.unattended = DefineAutoCommand(app);
    return line;
}

// Works through the app's own options first and then calls itself for each subcommand that was
// parsed, nested ones included. It throws at the first empty value it meets.
void RefuseEmptyValues(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        // A flag has a type size of 0. A count of 0 means the option was left out, so a field that
        // is empty by default raises no error.
        if (option->get_type_size() == 0 || option->count() == 0)
            continue;  // a flag, or not given
        for (const std::string& value : option->results()) {
            if (value.empty()) {
                // An option without a long or short name is a positional argument, whose name
                // alone says little, so its subcommand goes in front: "program FILE is given an
                // empty value" as against "--log is given an empty value".
                throw UsageError(
                    fmt::format("{}{} is given an empty value: give one, or leave it out",
                                option->get_lnames().empty() && option->get_snames().empty()
                                    ? app.get_name() + " "
                                    : "",
                                option->get_name()));
            }
        }
    }
    // Called without a filter, get_subcommands gives the ones that were parsed, not all that are
    // defined, so commands that were not used are not visited.
    for (const CLI::App* sub : app.get_subcommands())
        RefuseEmptyValues(*sub);
}

// Walks the raw words again, as CLI11 has recognised no subcommand to go by. For "tavox --log
// run.csv progam" it skips the option with its value and returns "progam"; an empty result means
// no such word was found.
std::string UnknownSubcommand(CLI::App& app, int argc, const char* const* argv) {
    if (!app.get_subcommands().empty())
        return {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) {
            // In "--log=run.csv" the value is part of the word, so there is no next word to skip.
            // An option the app does not know gives a null pointer and skips nothing either.
            const CLI::Option* option =
                word.find('=') == std::string::npos ? app.get_option_no_throw(word) : nullptr;
            // Without this step the value itself, such as run.csv, would be reported as an unknown
            // subcommand. Flags have a type size of 0 and take no word with them.
            if (option != nullptr && option->get_type_size() > 0)
                ++i;  // its value
            continue;
        }
        // With a filter, get_subcommands searches all defined subcommands of the app, parsed or
        // not. Nested ones such as "list" under series are not searched through their parent.
        const auto named =
            app.get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; });
        if (named.empty())
            return word;
    }
    return {};
}

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auto_line.h"
#include "call_printer.h"
#include "command_line.h"
#include "command_steps.h"
#include "device_watch.h"
#include "engineer_gate.h"
#include "library_call.h"
#include "session.h"
#include "step.h"
#include "store_error.h"
#include "store_subcommand.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

// Results that did not reach stdout (a full disk under "> result.txt", a reader that closed its
// pipe) are a failure; the records are in the store all the same.
int ResultsWritten(int status, std::ostream& out, std::ostream& err) {
    // A stream that failed on an earlier write stays failed, so this one test after the flush also
    // catches output lost long before the end.
    if (out.flush())
        return status;
    err << "tavox: cannot write the results to standard output\n" << std::flush;
    // Only a full pass is turned into kSomeFailed; a status that already tells of a failure keeps
    // its more exact value.
    return status == kAllPassed ? kSomeFailed : status;
}

}  // namespace

// Parses the arguments into one Options object, turns the chosen subcommands into steps, and hands
// these to the unattended line or to a session. The store subcommands branch off before any step
// is built. Errors thrown on the way become a message on err and an exit status here.
int RunApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           std::istream& in, bool terminal) {
    CLI::App app{
        "Gang programming with Tavox programmers: every action runs on all chosen "
        "channels at once.",
        "tavox"};
    Options o;
    const CommandLine line = DefineCommandLine(app, o);
    const std::vector<Subcommand>& subs = line.steps;
    const StoreSubcommands& storeCommands = line.store;
    CLI::App* const unattended = line.unattended;
    try {
        // In CLI11 the help and version requests derive from ParseError too, so their handlers
        // must stand before the general one; otherwise --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        // A mistyped subcommand gets its own short message; only when none is found does the
        // parser's own text go out.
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
        // From here on a bad combination of options is thrown as UsageError and ends as kUsage in
        // the handlers below.
        RefuseEmptyValues(app);
        if (!o.serialState.empty()) {
            throw UsageError(fmt::format(
                "--serial-state is gone: serial numbers live in the record store now. Take the "
                "numbers of {} over once with 'tavox series import {} --series NAME', then give "
                "--series NAME",
                o.serialState, o.serialState));
        }
        if (storeCommands.series->parsed() || storeCommands.report->parsed() ||
            storeCommands.history->parsed()) {
            // The list holds the store subcommand itself, so a size of 2 already means that
            // another one was given with it.
            if (app.get_subcommands().size() > 1)
                throw UsageError(storeCommands.history->parsed()
                                     ? "history runs on its own, without other subcommands"
                                     : "series and report run on their own, without other "
                                       "subcommands");
            return ResultsWritten(RunStoreCommand(storeCommands, o, out), out, err);
        }
        std::vector<Step> steps;
        // CLI11 returns the parsed subcommands in the order they were given, which becomes the
        // order of the steps. One without an entry in subs adds no step.
        for (const CLI::App* parsed : app.get_subcommands()) {
            for (const Subcommand& sub : subs) {
                if (sub.app != parsed)
                    continue;
                // All steps are checked and built before the first one runs, so an exception for
                // the third subcommand stops the first two as well.
                if (const auto engineering = EngineeringOperationOf(sub.kind))
                    RequireEngineerFor(*engineering);
                steps.push_back(BuildStep(sub.kind, o));
            }
        }
        CallObserver observer;
        if (o.verbose) {
            // The shared pointer lets copies of the lambda use one CallPrinter.
            observer = [printer = std::make_shared<CallPrinter>(err)](
                           int channel, std::string_view function, const Outcome& outcome) {
                (*printer)(channel, function, outcome);
            };
        }
        // A named object, so that it lives through whichever run follows; without --verbose the
        // observer it takes is empty.
        const WatchedCalls watched(std::move(observer));
        if (unattended->parsed()) {
            if (o.json || o.repeat || o.watch || o.quiet || !o.log.empty())
                throw UsageError(
                    "auto runs until interrupted and reports each board as it is done: "
                    "--json, --repeat, --quiet, --log and list --watch do not go with it "
                    "(--events does; the record store keeps every board)");
            AutoRequest request;
            // Moving is harmless to the session call further down, because this branch always
            // returns or throws.
            request.steps = std::move(steps);
            request.channels = o.channels;
            request.programmers = o.programmers;
            request.events = o.events;
            request.plain = o.plain;
            // The two options differ in unit: poll counts milliseconds, timeout seconds.
            request.follow = {std::chrono::milliseconds(o.poll), std::chrono::seconds(o.timeout)};
            request.db = o.db;
            if (!o.serial.empty())
                request.series = SeriesFor(o);
            request.burnOnFail = o.burnOnFail;
            request.expect = o.expect;
            return ResultsWritten(RunAutoLine(request, out, err, terminal), out, err);
        }
        // Heard from the start, so that nothing that happens during the list is lost.
        std::optional<DeviceWatch> watch;
        if (o.watch)
            watch.emplace();
        const int status =
            ResultsWritten(RunSession(o, std::move(steps), out, err, in, terminal), out, err);
        // With the output stream broken, the watch would have nowhere to print its events.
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
        // Whatever is neither a usage error nor a store refusal counts as a failed run, not as a
        // wrong command line.
        err << "tavox: " << PrintableLines(e.what()) << "\n";
        return kSomeFailed;
    }
}

}  // namespace tavox::cli

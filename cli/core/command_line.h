// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The grammar of the tavox command line: its options and subcommands, as CLI11 parses them into
// one set of options, and the checks of what CLI11 lets pass.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "step.h"

namespace CLI {
class App;
}

namespace tavox::cli {

// Every option and argument of a tavox command line, as parsed.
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
    std::string expect;  // the release every card must hold (its fingerprint)
    // The boards: their units in device order, or a file of them; a rework run.
    std::string units;
    std::string unitsFrom;
    bool rework = false;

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
    std::vector<std::string> reportBy;  // report --by, in the order given
    // history UNIT|SERIAL
    std::string historyOf;

    std::string area = "flash";
    std::string out;
    std::string address = "0";
    std::string size;
    std::string format = "ihex";
};

// A subcommand that runs as a step on the programmers.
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
    CLI::App* history = nullptr;
};

// The subcommands and options of tavox, in the order its help shows them.
struct CommandLine {
    std::vector<Subcommand> steps;  // the subcommands that work on the programmers, in turn
    StoreSubcommands store;
    CLI::App* unattended = nullptr;  // auto
};

// Defines the command line on `app`; parsing it fills `o`.
CommandLine DefineCommandLine(CLI::App& app, Options& o);

// An empty value, as an unset shell variable gives, would quietly stand for "every programmer",
// "no serial number", "no log" or a default: every option and argument that takes a value refuses
// it, in every subcommand given.
void RefuseEmptyValues(const CLI::App& app);

// The first word that is neither an option, an option's value nor a subcommand, when no
// subcommand was recognised.
std::string UnknownSubcommand(CLI::App& app, int argc, const char* const* argv);

}  // namespace tavox::cli

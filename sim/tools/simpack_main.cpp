// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox-simpack: packs an Intel HEX image and its parameters into a project file of the virtual
// programmer (.pack, or .enu when it is encrypted).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "pack_options.h"

// Binds the command line to PackOptions, has the project built and packed in memory, and writes
// the bytes to the output file. CLI11 fills the bound variables during the parse, so they are read
// only after it. A failure to build or write prints one line to stderr and returns 1, and the
// output file is opened only once the packed bytes exist.
int main(int argc, char** argv) {
    tavox::sim::PackOptions o;
    // These two are bound as plain strings and moved into the optional paths after the parse; an
    // empty string means the option was not given.
    std::string eeprom, userRow;
    CLI::App app{"Packs an Intel HEX image into a project file of the virtual Tavox programmer.",
                 "tavox-simpack"};
    app.add_option("--flash", o.flashHex, "Intel HEX file of the Flash image")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--eeprom", eeprom, "Intel HEX file of the EEprom image")
        ->check(CLI::ExistingFile);
    app.add_option("--userrow", userRow, "Intel HEX file of the user row (PDI only)")
        ->check(CLI::ExistingFile);
    app.add_option("--name", o.name, "project name, up to 14 characters")->required();
    app.add_option("--cpu", o.cpu, "CPU name, such as ATmega328P")->required();
    app.add_option("--signature", o.signature,
                   "signature as six hex digits (default: from the CPU name)");
    app.add_option("--clock", o.clock, "CPU clock: 16000000, 16MHz, 32768Hz")->required();
    // The default shown in the help is taken from the variable's current value, so it follows the
    // initialiser in PackOptions.
    app.add_option("--interface", o.interface, "spi, jtag, pdi or tpi")->capture_default_str();
    app.add_option("--supply", o.supply,
                   "target, or VOLTS:30 / VOLTS:100 when the programmer supplies the target")
        ->capture_default_str();
    app.add_flag("--auto-release", o.autoRelease, "release the target after programming");
    app.add_option("--encryption", o.encryption, "none, aes, aes-pwd or aes-pwd-qnt")
        ->capture_default_str();
    app.add_option("--limit", o.deviceLimit, "devices the project may program (0: no limit)");
    app.add_option("--fuses", o.fuses,
                   "fuse bytes to program: F=FF,H=DA,E=FD (letters F H E I J K)");
    app.add_option("--lock", o.lockBits, "lock bits to program, two hex digits");
    app.add_option("--created", o.created, "creation time, YYYY-MM-DD HH:MM:SS (default: now)");
    app.add_option("-o,--output", o.output, "the project file to write (.pack, .pac or .enu)")
        ->required();
    // This macro returns from main by itself on a parse error or a help request, so the code below
    // runs with the required options present.
    CLI11_PARSE(app, argc, argv);
    if (!eeprom.empty())
        o.eepromHex = eeprom;
    if (!userRow.empty())
        o.userRowHex = userRow;

    std::string error;
    const std::optional<tavox::sim::Project> project = tavox::sim::BuildProject(o, error);
    if (!project) {
        std::fprintf(stderr, "tavox-simpack: %s\n", error.c_str());
        return 1;
    }
    const tavox::sim::Bytes file = tavox::sim::PackProject(*project);
    // Truncation empties an existing file at once, which is why building and packing come first.
    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    // close() flushes the buffer and marks the stream as failed if that goes wrong, so one test
    // after it covers opening, writing and flushing.
    if (!out) {
        std::fprintf(stderr, "tavox-simpack: cannot write %s\n", o.output.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes (Flash %zu, EEprom %zu, user row %zu)\n", o.output.c_str(),
                file.size(), project->flash.size(), project->eeprom.size(),
                project->userRow.size());
    return 0;
}

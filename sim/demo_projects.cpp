// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/demo_projects.h"

#include "sim/cpu_table.h"
#include "sim/dos_time.h"

namespace tavox::sim {
namespace {

// Data that looks like a program: every byte differs from its neighbours and from 0xFF.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes data(size);
    std::uint32_t x = seed;
    for (std::uint8_t& b : data) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on each run and
        // the demo images stay reproducible.
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a short
        // period.
        b = static_cast<std::uint8_t>(x >> 16);
        if (b == 0xFF)
            b = 0x7E;
    }
    return data;
}

ProjectParams Params(const char* name, const char* cpu, std::int32_t clockHz, Interface iface,
                     std::uint16_t supply) {
    ProjectParams p;
    p.name = name;
    p.cpu = cpu;
    const std::optional<CpuInfo> info = FindCpu(cpu);
    // A part that is not found keeps the default signature and page size of ProjectParams; the
    // project is still built.
    if (info) {
        p.signature = info->signature;
        p.flashPageSize = info->flashPageSize;
    }
    p.clockHz = clockHz;
    p.iface = iface;
    p.supply = supply;
    // A fixed creation time keeps the projects identical from run to run; it packs to 0x586F53C0.
    p.created = ToDosDateTime({2024, 3, 15, 10, 30, 0});
    return p;
}

}  // namespace

std::vector<std::pair<std::string, Project>> DemoProjects() {
    // Image sizes as a compiler leaves them: up to the last byte of code or data.
    Project mega{Params("Demo 328P", "ATmega328P", 16000000, Interface::Spi, 0x01F4),
                 Pattern(7822, 328),
                 Pattern(190, 3280),
                 {}};
    mega.params.autoRelease = true;
    mega.params.fuseMask = 0x07;
    mega.params.fuses = {0xFF, 0xDA, 0xFD, 0xFF, 0xFF, 0xFF};

    Project xmega{Params("Demo XMega", "ATxmega128A1", 32000000, Interface::Pdi, 0x054A),
                  Pattern(14950, 128), Pattern(460, 1280), Pattern(64, 12800)};

    Project secure{Params("Demo Secure", "ATmega2560", 14745600, Interface::Jtag, 0x09F4),
                   Pattern(3390, 2560),
                   Pattern(96, 25600),
                   {}};
    secure.params.encryption = Encryption::AesPwd;
    secure.params.deviceLimit = 100;

    // The first of each pair is also the name DemoCardFiles gives the card file.
    return {{"Demo328P.PACK", std::move(mega)},
            {"DemoX128.PACK", std::move(xmega)},
            {"DemoSecu.ENU", std::move(secure)}};
}

std::vector<CardFile> DemoCardFiles(std::int32_t downloaded) {
    std::vector<CardFile> files;
    // The loop keeps the returned vector alive, so the name and project references stay valid
    // throughout.
    for (const auto& [name, project] : DemoProjects()) {
        // Projects are packed afresh on each call, and all files of one call share the same
        // download stamp.
        files.push_back({name, PackProject(project), downloaded, 0});
    }
    return files;
}

}  // namespace tavox::sim

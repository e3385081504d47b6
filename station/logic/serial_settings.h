// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial numbers the station writes into each board it programs: the series of the record
// store they come from (name, start, step, end), where they go (area, address) and how they are
// encoded (as tavox's --serial-format and --serial-width). Kept in the station's settings file,
// section "Serial".
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "record_store.h"
#include "tavoxlink.hpp"

namespace tavox::station {

struct SerialSettings {
    bool on = false;  // Prog, Program All and Unattended write a number into every board
    QString series = QStringLiteral("default");
    std::uint64_t start = 1;
    std::uint64_t step = 1;
    std::optional<std::uint64_t> end;
    tavoxlink::MemoryArea area = tavoxlink::MemoryArea::EEprom;
    std::int32_t address = 0;
    QString format = QStringLiteral("u32le");  // u32le, u32be, ascii or hex
    int width = 8;                             // digits of ascii and hex
    // Every number issued is used up, also one that provably never reached the chip.
    bool burnOnFail = false;

    // Why these settings cannot number a board, or empty when they can.
    QString Problem() const;
    // The series as the store keeps it.
    store::SeriesDefinition Definition() const;

    // From / into the settings file at `path` (the station's Tavo_DLLdemo.ini); values that
    // are missing or unreadable keep their defaults.
    static SerialSettings Read(const QString& path);
    void Write(const QString& path) const;

    bool operator==(const SerialSettings&) const = default;
};

// 'F', 'E' or 'U', as the station's overwrite calls name the areas.
QChar AreaChar(tavoxlink::MemoryArea area);
std::optional<tavoxlink::MemoryArea> AreaOfChar(QChar letter);

}  // namespace tavox::station

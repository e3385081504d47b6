// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial numbers the panels write into their boards: drawn from the record store's series
// before a board's overwrite block is sent, and settled by how far each got, as tavox settles
// them (the line layer's policy). Each panel keeps the number of its board from the draw until
// the board's last cycle (the verify with the number in place) has ended.
//
// Issue() and Settle() wait for the store: they run on a channel's worker, never on the
// window's thread. Everything else runs on the window's thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "cycle/serial_block.h"
#include "cycle/serial_settlement.h"
#include "record_store.h"
#include "serial_settings.h"
#include "view.h"

namespace tavox::station {

class SerialNumbers {
  public:
    // The store the numbers come from, or null when the station has none. Called on a
    // channel's worker.
    using StoreAccess = std::function<store::RecordStore*()>;

    explicit SerialNumbers(StoreAccess store = {}) : store_(std::move(store)) {}

    void Use(const SerialSettings& settings) { settings_ = settings; }
    const SerialSettings& Settings() const { return settings_; }
    bool On() const { return settings_.on; }

    // ---- on a channel's worker ----
    struct Drawn {
        std::vector<std::uint64_t> numbers;  // one per recipient, in their order
        QString problem;                     // why there are none
    };
    // Opens the series (created on first use with the settings' start, step and end) and
    // issues one number per recipient. A number its format cannot hold is given back at once
    // and no number is kept.
    Drawn Issue(const SerialSettings& settings, const std::vector<store::Recipient>& recipients);
    // Settles one number by how far it got; the problem text ("" when settled or left issued).
    QString Settle(const SerialSettings& settings, std::uint64_t number, line::SerialReach reach);
    // The bytes of `number` in the settings' format.
    static std::vector<std::uint8_t> Bytes(const SerialSettings& settings, std::uint64_t number);
    // Where the settings put a number (an unknown format reads as u32le: Problem() refuses it).
    static line::SerialPlace Place(const SerialSettings& settings);

    // ---- the number of each panel's board ----
    struct Board {
        std::uint64_t number = 0;
        SerialSettings settings;  // as they were when the number was drawn
        line::SerialReach reach = line::SerialReach::never;
        bool running = false;    // the programming cycle was started
        bool verifying = false;  // the verify with the number in place runs
    };
    void Take(int ch, std::uint64_t number, const SerialSettings& settings);
    Board* Of(int ch);
    void Drop(int ch) { boards_.at(static_cast<std::size_t>(ch)).reset(); }

  private:
    StoreAccess store_;
    SerialSettings settings_;
    std::array<std::optional<Board>, kPanelCount> boards_{};
};

// What a panel shows of its board's number.
QString NumberShown(std::uint64_t number);

}  // namespace tavox::station

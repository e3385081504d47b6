// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The boards a run programs, named by their units: `--unit ID[,ID...]` in device order, or
// `--units-from FILE` (one per line, taken in order, run after run), and the refusal of a unit
// that passed before unless the run is rework.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "record_store.h"

namespace tavox::cli {

class UnitList {
  public:
    // Checks what the options give (UsageError): not both, every unit a unit text, none twice,
    // a file that can be read and names at least one.
    UnitList(const std::string& units, const std::string& unitsFile);

    bool Empty() const { return units_.empty(); }
    bool FromFile() const { return !file_.empty(); }
    std::size_t Left() const { return units_.size() - next_; }

    // The units of the next run of `devices` devices, in device order: --unit names exactly
    // as many as there are devices; a file gives its next ones (a UsageError when fewer are
    // left).
    std::vector<std::string> Next(std::size_t devices);

  private:
    std::vector<std::string> units_;
    std::string file_;
    std::size_t next_ = 0;
};

// The units of `units` that passed a program step already: a UsageError naming each with every
// attempt on it, unless `rework`.
std::set<std::string> RefusePassedUnits(store::RecordStore& store,
                                        const std::vector<std::string>& units, bool rework);

}  // namespace tavox::cli

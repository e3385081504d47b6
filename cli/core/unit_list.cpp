// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unit_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "device_record.h"
#include "units/unit_text.h"
#include "usage_error.h"
#include "whole_file.h"

namespace tavox::cli {
namespace {

// A file of units is a list a person or a label printer wrote, not a data dump.
constexpr std::size_t kLargestUnitsFile = 16 * 1024 * 1024;

// Throws for a unit that UnitProblem objects to; `where` tells the user which option or which line
// of the file it came from.
void Check(const std::string& unit, const std::string& where) {
    if (const std::optional<std::string> problem = line::UnitProblem(unit))
        throw UsageError(fmt::format("{}: the unit '{}' {}", where, Printable(unit), *problem));
}

std::vector<std::string> FromList(const std::string& list) {
    std::vector<std::string> units;
    // The `<=` lets an empty last entry through: "A,B," gives "A", "B" and "", so a stray comma
    // reaches Check instead of vanishing. After the last entry `at` is size() + 1, which ends the
    // loop.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string unit = list.substr(at, end - at);
        Check(unit, "--unit");
        units.push_back(unit);
        at = end + 1;
    }
    return units;
}

std::vector<std::string> ReadUnitsFile(const std::string& path) {
    if (const std::string why = WhyNotReadable(path); !why.empty())
        throw UsageError(fmt::format("--units-from: {}", why));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError(fmt::format("--units-from: cannot read {}", path));
    std::vector<std::string> units;
    std::size_t read = 0;
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        // Blank lines are counted too, so the number in a message matches the one an editor shows.
        ++number;
        // getline drops the line feed, so one byte is added back for each line.
        read += text.size() + 1;
        if (read > kLargestUnitsFile)
            throw UsageError(fmt::format("--units-from: {} is larger than {} MiB", path,
                                         kLargestUnitsFile / (1024 * 1024)));
        const std::string unit = line::TrimmedUnitLine(text);
        if (unit.empty())
            continue;  // a blank line names no board
        Check(unit, fmt::format("{} line {}", path, number));
        units.push_back(unit);
    }
    if (units.empty())
        throw UsageError(fmt::format("--units-from: {} names no unit", path));
    return units;
}

std::string Attempt(const store::ProductionRecord& r) {
    return fmt::format("  {}  station {}, programmer {}, channel {}, operator {}: {} {} {}{}",
                       r.started, Printable(r.station), Printable(r.programmer), r.channel,
                       Printable(r.operatorLogin), r.action, Printable(r.project), r.result,
                       r.rework ? " (rework)" : "");
}

}  // namespace

// Reads and checks the whole list at once, so a bad or repeated unit throws here, before Next
// hands out the first one.
UnitList::UnitList(const std::string& units, const std::string& unitsFile) : file_(unitsFile) {
    if (!units.empty() && !unitsFile.empty())
        throw UsageError("give the units with --unit or with --units-from, not both");
    units_ = !units.empty()       ? FromList(units)
             : !unitsFile.empty() ? ReadUnitsFile(unitsFile)
                                  : std::vector<std::string>();
    std::set<std::string> seen;
    for (const std::string& u : units_) {
        if (!seen.insert(u).second)
            throw UsageError(fmt::format("{} names the unit '{}' twice: one board, one label",
                                         FromFile() ? file_ : "--unit", Printable(u)));
    }
}

// Gives the units for one run, one per device, and moves on past them. Without a list it returns
// an empty vector. A file may hold more than one run needs: with 10 units and 4 devices, two calls
// take 4 each and the third throws because only 2 are left.
std::vector<std::string> UnitList::Next(std::size_t devices) {
    if (units_.empty())
        return {};
    // Only a list typed on the command line has to match the number of devices exactly.
    if (!FromFile() && units_.size() != devices)
        throw UsageError(fmt::format(
            "--unit names {} {} for {} {}: one unit per device, in device order", units_.size(),
            units_.size() == 1 ? "unit" : "units", devices, devices == 1 ? "device" : "devices"));
    // `next_` grows only after this test has passed, so it stays within the list and the unsigned
    // subtraction cannot wrap.
    if (units_.size() - next_ < devices)
        throw UsageError(fmt::format("{} has {} {} left for {} {}", file_, units_.size() - next_,
                                     units_.size() - next_ == 1 ? "unit" : "units", devices,
                                     devices == 1 ? "device" : "devices"));
    std::vector<std::string> taken(units_.begin() + static_cast<std::ptrdiff_t>(next_),
                                   units_.begin() + static_cast<std::ptrdiff_t>(next_ + devices));
    // Moved last, so a call that throws uses up no units.
    next_ += devices;
    return taken;
}

// Goes through all units before it throws, so that one message names every board that passed, each
// with its attempts. With `rework` nothing is refused and the caller gets the set of boards that
// passed before; without it, a normal return is always an empty set.
std::set<std::string> RefusePassedUnits(store::RecordStore& store,
                                        const std::vector<std::string>& units, bool rework) {
    std::set<std::string> passedBefore;
    std::string refused;
    for (const std::string& unit : units) {
        std::vector<store::ProductionRecord> attempts = store.History(unit);
        // A serial number of the same digits is another board.
        std::erase_if(attempts, [&](const store::ProductionRecord& r) { return r.unit != unit; });
        // One passed "program" record is enough, even if later attempts failed. A pass of another
        // action, such as verify, does not count.
        const bool passed = std::any_of(
            attempts.begin(), attempts.end(),
            [](const store::ProductionRecord& r) { return r.action == "program" && r.passed; });
        if (!passed)
            continue;
        passedBefore.insert(unit);
        refused += fmt::format("\nthe unit '{}' passed already:", Printable(unit));
        // Lists all attempts on the unit, the failed ones too, not just the one that passed.
        for (const store::ProductionRecord& r : attempts)
            refused += "\n" + Attempt(r);
    }
    if (!refused.empty() && !rework)
        throw UsageError(
            "boards that passed are not programmed again unless the run says it is "
            "rework (--rework):" +
            refused);
    return passedBefore;
}

}  // namespace tavox::cli

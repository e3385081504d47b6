// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_cycle.h: a board's cycle for C hosts, over the C++ cycle.
#include <array>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "api/caller_texts.h"
#include "api/line_version.h"
#include "api/store_handle.h"
#include "cycle/cycle_status.h"
#include "cycle/program_board.h"
#include "cycle/serial_place_check.h"
#include "host_identity.h"
#include "tavoxline.h"
#include "units/unit_text.h"

namespace {

using tavox::line::BoardPlan;
using tavox::line::BoardRun;

// Runs one board's cycle for a C caller and turns what comes back into status codes, a text buffer
// and a JSON copy. tavoxline_program_board first has PlanOf check the options and fill in
// defaults, then calls ProgramBoard, and passes the resulting BoardRun to StatusOf and ErrorOf.
// Exceptions are caught there, so a C host sees a status instead. tavoxline_status_answer_of is
// separate: it classifies one code and text pair.
constexpr int kDefaultWidth = 8;
constexpr std::int32_t kDefaultPollMs = 50;
constexpr std::int32_t kMostPollMs = 60000;
constexpr std::int32_t kDefaultTimeoutMs = 300000;

using tavox::line::CopyForCaller;
using tavox::line::WriteCallerText;

tavoxline_status Refuse(char* error, std::string_view why) {
    WriteCallerText(error, why);
    return TAVOXLINE_INVALID_ARGUMENT;
}

// A zero byte counts as 'E', so an options struct filled with zeros selects the EEPROM. The match
// is exact: a lower-case 'f' gives no area.
std::optional<tavoxlink::MemoryArea> AreaOf(char letter) {
    switch (letter) {
        case 0:
        case 'E':
            return tavoxlink::MemoryArea::EEprom;
        case 'F':
            return tavoxlink::MemoryArea::Flash;
        case 'U':
            return tavoxlink::MemoryArea::UserRow;
        default:
            return std::nullopt;
    }
}

// The channel's programmer as GetProgIDs lists it, or empty.
std::string ProgrammerOf(std::int32_t channel) {
    std::int32_t count = 0;
    std::array<char, TAVOX_TEXT_MAX + 1> text{};
    GetProgIDs(&count, text.data());
    const std::string_view all(text.data());
    std::size_t at = 0;
    // Skips one "\r\n"-ended line per channel number. With "A\r\nB\r\n", channel 1 moves `at` to 3
    // and yields "B"; channel 2 moves it to 6, the end of the text, and yields an empty string.
    for (std::int32_t line = 0; line < channel && at < all.size(); ++line) {
        const std::size_t end = all.find("\r\n", at);
        at = end == std::string_view::npos ? all.size() : end + 2;
    }
    if (at >= all.size())
        return {};
    const std::size_t end = all.find("\r\n", at);
    // A last line without "\r\n" leaves `end` at npos, which as a length means the rest of the
    // text.
    return std::string(all.substr(at, end == std::string_view::npos ? end : end - at));
}

// The options as the C++ cycle takes them; the reason in `why` when they are wrong.
std::optional<BoardPlan> PlanOf(const tavoxline_store* store,
                                const tavoxline_board_options& options, std::string& why) {
    BoardPlan plan;
    if (options.project == nullptr || options.project[0] == '\0') {
        why = "no project file given";
        return std::nullopt;
    }
    plan.project = options.project;
    if (options.series != nullptr)
        plan.series = options.series;
    // Both the handle and the store inside it may be missing; that is accepted as long as no
    // series is named.
    if (!plan.series.empty() && (store == nullptr || !store->store)) {
        why = "a serial number series needs a store";
        return std::nullopt;
    }
    const std::optional<tavoxlink::MemoryArea> area = AreaOf(options.serial_area);
    if (!area) {
        why = "the serial area is 'F', 'E' or 'U'";
        return std::nullopt;
    }
    plan.place.area = *area;
    if (options.serial_address < 0) {
        why = "the serial address is 0 or more";
        return std::nullopt;
    }
    plan.place.address = options.serial_address;
    const std::optional<tavox::line::SerialFormat> format = tavox::line::SerialFormatNamed(
        options.serial_format == nullptr ? "u32le" : options.serial_format);
    if (!format) {
        why = "the serial format is u32le, u32be, ascii or hex";
        return std::nullopt;
    }
    plan.place.format = *format;
    // Zero stands for the default, so it is replaced before the range check; a negative width
    // still reaches the check and is refused.
    plan.place.width = options.serial_width == 0 ? kDefaultWidth : options.serial_width;
    if (plan.place.width < 1 || plan.place.width > tavoxlink::kOverBlockMax) {
        why = "the serial width is 1 to 32 digits";
        return std::nullopt;
    }
    if (!plan.series.empty()) {
        // The byte count depends on format and width, so serial 0 is encoded just to measure it.
        // Without a series this check is skipped.
        const std::size_t size =
            tavox::line::SerialBytes(0, plan.place.format, plan.place.width).size();
        if (std::string problem = tavox::line::OverwriteBlockProblem(plan.place.address, size);
            !problem.empty()) {
            why = std::move(problem);
            return std::nullopt;
        }
    }
    // As with the width, 0 picks the default: poll_ms 0 and timeout_ms 0 give 50 ms and 300000 ms,
    // while -1 stays -1 and is refused below.
    const std::int32_t poll = options.poll_ms == 0 ? kDefaultPollMs : options.poll_ms;
    const std::int32_t timeout = options.timeout_ms == 0 ? kDefaultTimeoutMs : options.timeout_ms;
    if (poll < 1 || poll > kMostPollMs || timeout < 1) {
        why = "the poll period is 1 to 60000 ms, the time-out 1 ms or more";
        return std::nullopt;
    }
    plan.follow = {std::chrono::milliseconds(poll), std::chrono::milliseconds(timeout)};
    plan.placeCheck = tavox::line::PartMemoryCheck();
    plan.verify = options.verify != 0;
    plan.burnOnFail = options.burn_on_fail != 0;
    if (options.unit != nullptr && options.unit[0] != '\0') {
        // UnitProblem's text has to read on from "the unit ", since the two are joined into one
        // sentence.
        if (const std::optional<std::string> problem = tavox::line::UnitProblem(options.unit)) {
            why = "the unit " + *problem;
            return std::nullopt;
        }
        plan.unit = options.unit;
    }
    plan.rework = options.rework != 0;
    return plan;
}

// The order decides: a reason for not starting comes first, then recorded problems, and the
// board's own result last. A board that passed but has an entry in `problems` therefore gives
// TAVOXLINE_STORE_UNREACHABLE, not TAVOXLINE_OK.
tavoxline_status StatusOf(const BoardRun& run) {
    switch (run.notStarted) {
        case BoardRun::NotStarted::noSeries:
            return TAVOXLINE_NOT_FOUND;
        case BoardRun::NotStarted::refused:
        case BoardRun::NotStarted::unfit:
        case BoardRun::NotStarted::unitPassed:
            return TAVOXLINE_STORE_REFUSED;
        case BoardRun::NotStarted::unreachable:
            return TAVOXLINE_STORE_UNREACHABLE;
        case BoardRun::NotStarted::no:
            break;
    }
    if (!run.problems.empty())
        return TAVOXLINE_STORE_UNREACHABLE;
    return run.passed ? TAVOXLINE_OK : TAVOXLINE_DEVICE_FAILED;
}

// A run that started and passed contributes no outcome message, so its text is empty unless there
// are problems. A failed run with message "X" and problems "a" and "b" gives "X; a; b".
std::string ErrorOf(const BoardRun& run) {
    std::string text;
    if (run.notStarted != BoardRun::NotStarted::no || !run.passed)
        text = tavoxlink::Message(run.outcome);
    for (const std::string& problem : run.problems)
        text += (text.empty() ? "" : "; ") + problem;
    return text;
}

}  // namespace

extern "C" {

// A null text is read as an empty one. The failed status leaves the switch and shares the final
// return.
tavoxline_status_answer tavoxline_status_answer_of(int32_t code, const char* text) {
    switch (tavox::line::ReadCycleStatus(code, text == nullptr ? "" : text)) {
        case tavox::line::CycleStatus::started:
            return TAVOXLINE_ANSWER_STARTED;
        case tavox::line::CycleStatus::phase:
            return TAVOXLINE_ANSWER_PHASE;
        case tavox::line::CycleStatus::busy:
            return TAVOXLINE_ANSWER_BUSY;
        case tavox::line::CycleStatus::done:
            return TAVOXLINE_ANSWER_DONE;
        case tavox::line::CycleStatus::failed:
            break;
    }
    return TAVOXLINE_ANSWER_FAILED;
}

tavoxline_status tavoxline_program_board(tavoxline_store* store, int32_t channel,
                                         const tavoxline_board_options* options, int32_t* result,
                                         char** records_json, char* error) {
    // Cleared before the first return or throw, so the caller never reads a stale pointer and the
    // cleanup at the end frees either null or our own copy.
    if (records_json != nullptr)
        *records_json = nullptr;
    WriteCallerText(error, "");
    try {
        if (options == nullptr)
            return Refuse(error, "no options given");
        std::string why;
        const std::optional<BoardPlan> plan = PlanOf(store, *options, why);
        if (!plan)
            return Refuse(error, why);
        const tavox::line::RecordAuthor author{tavox::store::StationName(),
                                               tavox::store::LoginName(), tavox::line::Version()};
        tavox::line::SystemPacer pacer;
        // Called while ProgramBoard runs. The text pointer belongs to `phase`, so a host that
        // needs the text after its callback returns must copy it.
        const auto onPhase = [options, channel](const tavoxlink::Result& phase) {
            if (options->on_phase != nullptr)
                options->on_phase(options->user_data, channel, phase.code, phase.text.c_str());
        };
        tavox::store::RecordStore* const records = store != nullptr ? store->store.get() : nullptr;
        const BoardRun run = tavox::line::ProgramBoard(records, channel, ProgrammerOf(channel),
                                                       *plan, author, pacer, onPhase);
        // Written once the cycle has returned, so refused options leave the caller's value
        // untouched. The outcome code is passed on even when the returned status reports a store
        // problem.
        if (result != nullptr)
            *result = run.outcome.code;
        // Without records the pointer stays null; the caller gets no empty JSON text.
        if (records_json != nullptr && !run.records.empty())
            *records_json = CopyForCaller(tavox::line::BoardRecordsJson(run.records));
        WriteCallerText(error, ErrorOf(run));
        return StatusOf(run);
    } catch (const std::bad_alloc&) {
        // This handler must come before the one for std::exception, which is a base of
        // std::bad_alloc and would catch it first.
        WriteCallerText(error, "out of memory");
    } catch (const std::exception& e) {
        WriteCallerText(error, e.what());
    } catch (...) {
        WriteCallerText(error, "internal error");
    }
    // Reached after an exception, possibly one thrown by ErrorOf once the JSON was already copied.
    // Freeing it here means a caller that gets TAVOXLINE_INTERNAL_ERROR has nothing to release.
    if (records_json != nullptr) {
        std::free(*records_json);
        *records_json = nullptr;
    }
    return TAVOXLINE_INTERNAL_ERROR;
}

}  // extern "C"

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_store.h over the line store tavox uses (store::LineStore): every
// exception becomes a status and its reason in the caller's `error` buffer.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "api/line_version.h"
#include "host_identity.h"
#include "line_store.h"
#include "store/history_json.h"
#include "store/record_json.h"
#include "store/report_time.h"
#include "store/store_json.h"
#include "store_error.h"
#include "store_handle.h"
#include "store_location.h"
#include "store_settings.h"
#include "tavoxline.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace {

namespace store = tavox::store;
namespace line = tavox::line;

// A call's own arguments are wrong: nothing was done.
class InvalidArgument : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The store holds no such series.
class NoSuchSeries : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Cuts by bytes to fit the caller's buffer: of a 600-byte reason the first 511 are copied and the
// terminator goes to index 511. A null buffer means the caller doesn't want the text.
void WriteError(char* error, const char* reason) {
    if (error == nullptr)
        return;
    const std::size_t length = std::min(std::strlen(reason), std::size_t{TAVOXLINE_TEXT_MAX - 1});
    std::memcpy(error, reason, length);
    error[length] = '\0';
}

// Runs `body` and turns what it throws into the status the header promises.
template <typename Body>
tavoxline_status Guarded(char* error, const Body& body) {
    // Clearing the text first is what makes it empty on success. Unlike a body that returns a
    // status, this one signals failure by throwing, and a plain return inside it, as for a count
    // of 0, means TAVOXLINE_OK.
    WriteError(error, "");
    try {
        body();
        return TAVOXLINE_OK;
    } catch (const InvalidArgument& e) {
        // The specific types must stay above std::exception. InvalidArgument and NoSuchSeries
        // derive from standard exceptions, so a general handler placed earlier would turn both
        // into TAVOXLINE_INTERNAL_ERROR.
        WriteError(error, e.what());
        return TAVOXLINE_INVALID_ARGUMENT;
    } catch (const line::InvalidRecord& e) {
        WriteError(error, e.what());
        return TAVOXLINE_INVALID_ARGUMENT;
    } catch (const line::InvalidReportTime& e) {
        WriteError(error, e.what());
        return TAVOXLINE_INVALID_ARGUMENT;
    } catch (const NoSuchSeries& e) {
        WriteError(error, e.what());
        return TAVOXLINE_NOT_FOUND;
    } catch (const store::StoreError& e) {
        // StoreError and StoreRefusal are kept apart because a host reacts differently: the first
        // says the store could not be reached, the second that it answered and said no.
        WriteError(error, e.what());
        return TAVOXLINE_STORE_UNREACHABLE;
    } catch (const store::StoreRefusal& e) {
        WriteError(error, e.what());
        return TAVOXLINE_STORE_REFUSED;
    } catch (const std::bad_alloc&) {
        WriteError(error, "out of memory");
        return TAVOXLINE_INTERNAL_ERROR;
    } catch (const std::exception& e) {
        WriteError(error, e.what());
        return TAVOXLINE_INTERNAL_ERROR;
    } catch (...) {
        WriteError(error, "an unexpected fault of the line layer");
        return TAVOXLINE_INTERNAL_ERROR;
    }
}

// Throws instead of returning a status, so it may be called only inside a Guarded body. The
// reference it gives is valid until the handle is closed; the handle keeps ownership.
store::LineStore& StoreOf(tavoxline_store* handle) {
    if (handle == nullptr || !handle->store)
        throw InvalidArgument("no store: open one with tavoxline_store_open");
    return *handle->store;
}

// Null and empty count as the same mistake. Use it for texts that must have content; where null
// has a meaning of its own, the caller has to test for null first.
std::string Needed(const char* text, const char* what) {
    if (text == nullptr || *text == '\0')
        throw InvalidArgument(std::string(what) + " is missing");
    return text;
}

// Checks the pointer alone, not what it points to, so an empty text passes here.
template <typename Pointer>
void NotNull(Pointer* pointer, const char* what) {
    if (pointer == nullptr)
        throw InvalidArgument(std::string(what) + " is null");
}

// The copy comes from malloc, because it leaves the library as a plain C pointer that the host
// gives back through tavoxline_free. The extra byte carries the terminator, so an empty text still
// yields a valid one-byte buffer.
char* CopyOut(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// has_end tells whether the series is limited. Without an end, end reads 0, which is also a
// possible real end, so a reader must look at has_end before using it.
tavoxline_series_state StateOf(const store::Series& s) {
    tavoxline_series_state state{};
    state.start = s.start;
    state.step = s.step;
    state.has_end = s.end ? 1 : 0;
    state.end = s.end.value_or(0);
    state.next = s.next;
    state.imported = s.imported ? 1 : 0;
    state.issued = s.issued;
    state.used = s.used;
    state.returned = s.returned;
    return state;
}

// A refusal of a series the store does not hold is a series not found.
[[noreturn]] void RefusedFor(store::LineStore& records, const std::string& series,
                             const store::StoreRefusal& refusal) {
    // The series is looked up only after the refusal, so the normal path pays for no extra query.
    // If it exists, the original refusal goes on and becomes TAVOXLINE_STORE_REFUSED; if not, its
    // text is kept but the status becomes TAVOXLINE_NOT_FOUND. A failure of the lookup itself
    // replaces the refusal.
    if (!records.FindSeries(series))
        throw NoSuchSeries(refusal.what());
    throw refusal;
}

}  // namespace

extern "C" {

tavoxline_status tavoxline_store_open(const char* location, tavoxline_store** handle, char* error) {
    return Guarded(error, [&] {
        // The result pointer is checked first and then set to null, so a later failure leaves a
        // handle that can be passed to the close function.
        NotNull(handle, "the store's place (store)");
        *handle = nullptr;
        std::optional<std::string> given;
        // Null and empty differ here: null leaves the choice to ChooseLocation, while an empty
        // text is refused as a missing location.
        if (location != nullptr) {
            given = Needed(location, "the location");
            try {
                // The parsed result is dropped; the call is made for its refusal. A location the
                // caller wrote wrongly thus becomes TAVOXLINE_INVALID_ARGUMENT, where the same
                // refusal from the opening below would be TAVOXLINE_STORE_REFUSED.
                store::ParseLocation(*given);
            } catch (const store::StoreRefusal& e) {
                throw InvalidArgument(e.what());
            }
        }
        const store::ChosenLocation where = store::ChooseLocation(given);
        // The unique_ptr owns the new handle until the store is open. If opening throws, the
        // handle is freed and the caller's pointer stays null; ownership passes to the caller with
        // release as the last step.
        auto opened = std::make_unique<tavoxline_store>();
        opened->store = store::OpenLineStore(where.location, store::ReadStoreSettings());
        *handle = opened.release();
    });
}

// Deleting the handle destroys the line store it owns, so no other thread may still be in a call
// with it. Null is accepted.
void tavoxline_store_close(tavoxline_store* handle) {
    delete handle;
}

tavoxline_status tavoxline_store_location(tavoxline_store* handle, char** location, char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        NotNull(location, "location");
        *location = CopyOut(records.Location());
    });
}

tavoxline_status tavoxline_series_open(tavoxline_store* handle, const char* name, uint64_t start,
                                       uint64_t step, const uint64_t* end,
                                       tavoxline_series_state* state, char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        store::SeriesDefinition wanted;
        wanted.name = Needed(name, "the series' name");
        wanted.start = start;
        wanted.step = step;
        // The end is passed by pointer so that "no end" differs from an end of 0: null leaves the
        // series unlimited.
        if (end != nullptr)
            wanted.end = *end;
        // A step of 0 would never move on to another number, so it is refused before the store is
        // asked.
        if (step == 0)
            throw InvalidArgument("series '" + wanted.name + "': the step must be at least 1");
        // An end equal to the start passes: start 100 with end 100 is accepted, start 100 with end
        // 99 is refused.
        if (wanted.end && *wanted.end < start)
            throw InvalidArgument("series '" + wanted.name + "': the end " +
                                  std::to_string(*wanted.end) + " lies below the start " +
                                  std::to_string(start));
        // The state is optional here, unlike in tavoxline_series_read, where it is the whole
        // purpose of the call.
        const store::Series opened = records.OpenSeries(wanted);
        if (state != nullptr)
            *state = StateOf(opened);
    });
}

tavoxline_status tavoxline_series_read(tavoxline_store* handle, const char* name,
                                       tavoxline_series_state* state, char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        const std::string series = Needed(name, "the series' name");
        NotNull(state, "state");
        const std::optional<store::Series> found = records.FindSeries(series);
        // A missing series is reported by exception before the caller's state is written, so on
        // TAVOXLINE_NOT_FOUND the struct keeps its old content.
        if (!found)
            throw NoSuchSeries("there is no series '" + series + "' in " + records.Location());
        *state = StateOf(*found);
    });
}

tavoxline_status tavoxline_series_issue(tavoxline_store* handle, const char* series,
                                        const tavoxline_recipient* recipients, size_t count,
                                        uint64_t* numbers, char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        const std::string name = Needed(series, "the series' name");
        // An empty request succeeds before the arrays are checked, so they may be null when count
        // is 0. The handle and the series name are still required.
        if (count == 0)
            return;
        NotNull(recipients, "recipients");
        NotNull(numbers, "numbers");
        std::vector<store::Recipient> to;
        to.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const tavoxline_recipient& r = recipients[i];
            // All recipients are checked before the store is asked, so one bad channel fails the
            // whole call and no number is issued. The message names the recipient by its index
            // from 0.
            if (r.channel < 0 || r.channel >= TAVOX_MAX_CHANNELS)
                throw InvalidArgument("recipient " + std::to_string(i) + ": channel " +
                                      std::to_string(r.channel) + " is not 0 to " +
                                      std::to_string(TAVOX_MAX_CHANNELS - 1));
            // A null programmer or project becomes an empty text, while a null station becomes
            // this host's own name. An empty station text is kept as given and is not replaced.
            to.push_back({r.programmer != nullptr ? r.programmer : "", r.channel,
                          r.station != nullptr ? r.station : store::StationName(),
                          r.project != nullptr ? r.project : ""});
        }
        std::vector<std::uint64_t> issued;
        try {
            issued = records.Issue(name, to);
        } catch (const store::StoreRefusal& refusal) {
            // RefusedFor never returns, so the code below runs only when Issue succeeded.
            RefusedFor(records, name, refusal);
        }
        // The caller's array is written once the whole batch is issued, so a failure leaves it
        // untouched. The length copied is that of the issued list, so this relies on Issue giving
        // one number per recipient.
        std::copy(issued.begin(), issued.end(), numbers);
    });
}

tavoxline_status tavoxline_series_settle(tavoxline_store* handle, const char* series,
                                         const uint64_t* numbers, size_t count, int32_t fate,
                                         char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        const std::string name = Needed(series, "the series' name");
        // The fate is checked ahead of the count, so a wrong value is refused even when there is
        // nothing to settle.
        if (fate != TAVOXLINE_NUMBER_USED && fate != TAVOXLINE_NUMBER_RETURNED)
            throw InvalidArgument("the fate " + std::to_string(fate) +
                                  " is neither TAVOXLINE_NUMBER_USED nor "
                                  "TAVOXLINE_NUMBER_RETURNED");
        if (count == 0)
            return;
        NotNull(numbers, "numbers");
        std::vector<store::Settlement> settled;
        settled.reserve(count);
        // One fate holds for the whole call; a batch with both used and returned numbers needs two
        // calls.
        for (std::size_t i = 0; i < count; ++i)
            settled.push_back({numbers[i], fate == TAVOXLINE_NUMBER_USED
                                               ? store::NumberFate::used
                                               : store::NumberFate::returned});
        records.Settle(name, settled);
    });
}

tavoxline_status tavoxline_store_add_record(tavoxline_store* handle, const char* record_json,
                                            char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        NotNull(record_json, "record_json");
        // Station, login, layer version and the use of virtual programmers are taken from the
        // running process and passed beside the host's JSON.
        const line::RecordMaker maker{store::StationName(), store::LoginName(), line::Version(),
                                      tavoxlink::UsesVirtualProgrammers()};
        // The text is turned into a record before Add is reached, so an InvalidRecord ends as
        // TAVOXLINE_INVALID_ARGUMENT with nothing stored.
        records.Add(line::RecordFromJson(record_json, maker));
    });
}

tavoxline_status tavoxline_store_report(tavoxline_store* handle,
                                        const tavoxline_report_filter* filter, char** report_json,
                                        char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        NotNull(report_json, "report_json");
        *report_json = nullptr;
        store::ReportFilter chosen;
        // Set before the filter is looked at, so a null filter also leaves simulated work out of
        // the report.
        chosen.excludeSimulated = true;
        if (filter != nullptr) {
            // The clock is read once and given to both bounds, so since and until are interpreted
            // against the same moment.
            const auto now = std::chrono::system_clock::now();
            if (filter->since != nullptr)
                chosen.since = line::ParseReportTime("since", filter->since, now);
            if (filter->until != nullptr)
                chosen.until = line::ParseReportTime("until", filter->until, now);
            if (filter->project != nullptr)
                chosen.project = filter->project;
            if (filter->series != nullptr)
                chosen.series = filter->series;
            // The C field asks to include and the store's to exclude, hence the inversion: 0 gives
            // true. A zeroed filter therefore gives the same choice as a null one.
            chosen.excludeSimulated = filter->include_simulated == 0;
        }
        *report_json = CopyOut(line::JsonText(
            line::ReportJson(records, chosen, {},
                             static_cast<int>(store::ReadStoreSettings().failingSocketBoards))));
    });
}

tavoxline_status tavoxline_store_history(tavoxline_store* handle, const char* unit_or_serial,
                                         char** history_json, char* error) {
    return Guarded(error, [&] {
        store::LineStore& records = StoreOf(handle);
        NotNull(unit_or_serial, "unit_or_serial");
        NotNull(history_json, "history_json");
        *history_json = nullptr;
        // Refused by hand, since NotNull lets an empty text through. The result is already null by
        // then, so the caller has nothing to release.
        if (*unit_or_serial == '\0')
            throw InvalidArgument("unit_or_serial is empty");
        *history_json = CopyOut(line::JsonText(line::HistoryJson(records, unit_or_serial)));
    });
}

}  // extern "C"

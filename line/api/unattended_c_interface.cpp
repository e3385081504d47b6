// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_unattended.h: the unattended channel of unattended/ behind a
// handle, with the board cycle of tavoxline_cycle.h and a queue of happenings for hosts that
// wait for them.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "channel_runner.h"
#include "cycle/board_cycle.h"
#include "fingerprint/fingerprint_cache.h"
#include "presence_probe.h"
#include "tavoxline.h"
#include "unattended_channel.h"

namespace {

namespace unattended = tavox::unattended;
using unattended::Happening;
using unattended::Millis;

// Happenings kept for a host that waits for them; older ones are dropped.
constexpr std::size_t kMostWaiting = 4096;

// Copies `text` into a caller's buffer that must hold TAVOXLINE_TEXT_MAX bytes. A null `out` is
// skipped, so callers pass their optional `error` or `reason` straight through.
void WriteText(char* out, std::string_view text) {
    if (out == nullptr)
        return;
    // One byte is kept back for the terminator. A text of TAVOXLINE_TEXT_MAX bytes or more is cut
    // by bytes to TAVOXLINE_TEXT_MAX - 1.
    const std::size_t size = std::min(text.size(), std::size_t{TAVOXLINE_TEXT_MAX - 1});
    std::memcpy(out, text.data(), size);
    out[size] = '\0';
}

// Writes the reason and gives back the status in one expression, so an argument check can end its
// function with a single return.
tavoxline_status Refuse(char* error, std::string_view why) {
    WriteText(error, why);
    return TAVOXLINE_INVALID_ARGUMENT;
}

// Maps the C++ state to the C one by name, so the two enums need not share numbers. The switch has
// no default: Lost, and a value outside the enum, fall to the return below it.
tavoxline_channel_state StateOf(unattended::ChannelState state) {
    switch (state) {
        case unattended::ChannelState::Armed:
            return TAVOXLINE_ARMED;
        case unattended::ChannelState::Programming:
            return TAVOXLINE_PROGRAMMING;
        case unattended::ChannelState::Passed:
            return TAVOXLINE_PASSED;
        case unattended::ChannelState::Failed:
            return TAVOXLINE_FAILED;
        case unattended::ChannelState::Lost:
            break;
    }
    return TAVOXLINE_LOST;
}

tavoxline_happening_kind KindOf(Happening::Kind kind) {
    switch (kind) {
        case Happening::Kind::BoardIn:
            return TAVOXLINE_BOARD_IN;
        case Happening::Kind::StartCycle:
            return TAVOXLINE_CYCLE_STARTED;
        case Happening::Kind::BoardDone:
            return TAVOXLINE_BOARD_DONE;
        case Happening::Kind::BoardOut:
            return TAVOXLINE_BOARD_OUT;
        case Happening::Kind::ChannelLost:
            break;
    }
    return TAVOXLINE_CHANNEL_LOST;
}

// A C caller can pass any integer as the enum. The check relies on the three values being
// contiguous, ABSENT 0 to UNKNOWN 2.
bool InRange(tavoxline_presence read) {
    return read >= TAVOXLINE_ABSENT && read <= TAVOXLINE_UNKNOWN;
}

// Whatever is neither PRESENT nor ABSENT becomes Unknown, so callers check InRange first when a
// bad value must be refused rather than read as "told nothing".
unattended::Presence FromC(tavoxline_presence read) {
    return read == TAVOXLINE_PRESENT  ? unattended::Presence::Present
           : read == TAVOXLINE_ABSENT ? unattended::Presence::Absent
                                      : unattended::Presence::Unknown;
}

tavoxline_presence PresenceOf(unattended::Presence presence) {
    switch (presence) {
        case unattended::Presence::Present:
            return TAVOXLINE_PRESENT;
        case unattended::Presence::Absent:
            return TAVOXLINE_ABSENT;
        case unattended::Presence::Unknown:
            break;
    }
    return TAVOXLINE_UNKNOWN;
}

// What the records of a board's cycles say of it: its number and the last cycle's text.
struct BoardOutcome {
    std::optional<std::uint64_t> serial;
    std::string text;
};

// Folds the records of one board into a single outcome, later records winning. For
// [{"serial":7,"text":"a"},{"text":"b"}] the serial is 7 and the text "b", since a record without
// a field leaves the earlier value alone.
BoardOutcome OutcomeOf(const std::string& recordsJson) {
    BoardOutcome out;
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an array, so the outcome stays empty.
    const nlohmann::json records = nlohmann::json::parse(recordsJson, nullptr, false);
    if (!records.is_array())
        return out;
    for (const nlohmann::json& record : records) {
        if (!record.is_object())
            continue;
        // The parser marks non-negative integers as unsigned. A negative, fractional or quoted
        // serial is therefore passed over, and the board counts as having no number from that
        // record.
        if (const auto serial = record.find("serial");
            serial != record.end() && serial->is_number_unsigned())
            out.serial = serial->get<std::uint64_t>();
        if (const auto text = record.find("text"); text != record.end() && text->is_string())
            out.text = text->get<std::string>();
    }
    return out;
}

// A happening as it waits for the host, with the records it points to.
struct Waiting {
    // While queued, its records_json stays null. A pointer into `records` could dangle once this
    // struct is moved, so tavoxline_unattended_wait sets it when the happening is taken.
    tavoxline_happening happening{};
    std::optional<std::string> records;
};

}  // namespace

// The handle behind both kinds of channel. A handle given to a host has exactly one of `fed` and
// `runner` set, and the entry points tell the two kinds apart by that. The runner's callbacks hold
// the address of this object, so it must stay where it was allocated.
struct tavoxline_unattended {
    std::int32_t channel = 0;
    tavoxline_happening_callback callback = nullptr;
    void* userData = nullptr;

    std::mutex mutex;  // of what waits, and of the records taken last
    std::condition_variable changed;
    std::deque<Waiting> waiting;
    // Kept in the handle because the host's records_json points into it after the wait has
    // returned. The next happening taken overwrites it.
    std::string taken;  // records_json of the happening waited for last

    // Made by tavoxline_unattended_new: fed by its host.
    std::unique_ptr<unattended::UnattendedChannel> fed;

    // Made by tavoxline_unattended_open: probes its programmer, runs the board cycle.
    std::string project, series, serialFormat;
    // Its project, series and serial_format point into the three strings above, so those must not
    // change once _open has set them.
    tavoxline_board_options board{};
    tavoxline_store* store = nullptr;
    unattended::LibraryProbeCalls calls;
    // The zero of at_ms, taken as the handle is constructed and so before _open makes its calls to
    // the programmer.
    std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    // Set by RunBoard and emptied by the BoardDone that reports it. A fed channel never sets it,
    // so its happenings carry no records and no serial.
    std::optional<std::string> lastRecords;  // of the board whose cycle just ended
    BoardOutcome lastBoard;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<unattended::ChannelRunner> runner;

    // Uses the steady clock, so setting the system time neither moves at_ms back nor stretches a
    // measured duration.
    Millis Now() const {
        return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - opened);
    }

    // Turns one happening into its C form and either hands it to the callback at once or queues
    // it. State and counts are read from `machine` as it stands at this call, not from the
    // happening.
    void Tell(const Happening& h, const unattended::UnattendedChannel& machine) {
        Waiting w;
        tavoxline_happening& out = w.happening;
        out.kind = KindOf(h.kind);
        out.channel = channel;
        out.at_ms = h.at.count();
        out.state = StateOf(machine.State());
        out.boards_passed = machine.BoardsPassed();
        out.boards_failed = machine.BoardsFailed();
        out.passed = h.passed ? 1 : 0;
        out.present_to_done_ms = h.presentToDone.count();
        out.done_to_gone_ms = h.kind == Happening::Kind::BoardOut ? h.doneToGone.count() : 0;
        out.result = h.result;
        WriteText(out.text, h.text);
        // The records belong to one board, so they are moved out and the optional is emptied: a
        // later BoardDone cannot carry them again. `lastBoard` is read only inside this branch,
        // because RunBoard fills it together with `lastRecords`.
        if (h.kind == Happening::Kind::BoardDone && lastRecords) {
            w.records = std::move(*lastRecords);
            lastRecords.reset();
            if (lastBoard.serial) {
                out.has_serial = 1;
                out.serial = *lastBoard.serial;
            }
        }
        // With a callback nothing is queued. records_json points into the local `w`, which is why
        // it is valid only until the callback returns. The mutex is not held here, so the host's
        // code does not block a thread that needs it.
        if (callback != nullptr) {
            out.records_json = w.records ? w.records->c_str() : nullptr;
            callback(userData, &out);
            return;
        }
        {
            // The lock ends with this block, before the notify, so a woken waiter does not run
            // straight into a mutex that is still held.
            const std::scoped_lock lock(mutex);
            waiting.push_back(std::move(w));
            // One happening is added per call, so removing one is enough to keep the bound: the
            // 4097th pushes out the oldest.
            if (waiting.size() > kMostWaiting)
                waiting.pop_front();
        }
        changed.notify_all();
    }

    // Tells what one feed brought, in list order. It dereferences `fed`, so it is for channels
    // made by _new only.
    void Tell(const std::vector<Happening>& happenings) {
        for (const Happening& h : happenings)
            Tell(h, *fed);
    }

    // One board's cycle, as tavoxline_program_board runs it.
    unattended::CycleEnd RunBoard() {
        // Starts as resNone so that an end without any programmer result can be recognised in the
        // default case below.
        std::int32_t result = resNone;
        char* records = nullptr;
        char error[TAVOXLINE_TEXT_MAX] = "";
        const tavoxline_status status =
            tavoxline_program_board(store, channel, &board, &result, &records, error);
        // Copied before the buffer is freed on the next line. With no records it becomes "[]", so
        // every BoardDone that follows a cycle has an array to show.
        lastRecords = records != nullptr ? std::string(records) : std::string("[]");
        tavoxline_free(records);
        lastBoard = OutcomeOf(*lastRecords);
        switch (status) {
            // The code is progDone whatever `result` holds, and the text is that of the last
            // record that has one, or the fixed phrase when none does.
            case TAVOXLINE_OK:
                return {unattended::CycleEnd::Kind::Passed, progDone,
                        lastBoard.text.empty() ? "operation successful" : lastBoard.text};
            // The result decides what the failure means for the channel. The same reading is used
            // in tavoxline_unattended_cycle_ended, so both kinds of channel judge a result alike.
            case TAVOXLINE_DEVICE_FAILED:
                return unattended::ReadCycleEnd(result, error);
            case TAVOXLINE_INVALID_ARGUMENT:
                // Options no board can be programmed with: the channel cannot work at all.
                return {unattended::CycleEnd::Kind::ChannelLost, ParmErr, error};
            default:
                // No number for the board (nothing was sent to it), or its record reached
                // neither the store nor the spool: the board is not a good one.
                return {unattended::CycleEnd::Kind::Failed,
                        result == progDone || result == resNone ? ParmErr : result, error};
        }
    }

    // The runner's thread ends: a host waiting for a happening stops waiting. (Taking the lock
    // first keeps the wake from slipping between a waiter's look and its wait.)
    void Ended() {
        { const std::scoped_lock lock(mutex); }
        changed.notify_all();
    }
};

namespace {

// Runs the body of a C function and turns whatever it throws into a status, since an exception
// must not reach a C caller. bad_alloc is caught ahead of its base std::exception to give a plain
// text.
tavoxline_status Guarded(char* error, const auto& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        WriteText(error, "out of memory");
    } catch (const std::exception& e) {
        WriteText(error, e.what());
    } catch (...) {
        WriteText(error, "internal error");
    }
    return TAVOXLINE_INTERNAL_ERROR;
}

// The null test is part of the check, so an entry point can refuse a null handle and one of the
// wrong kind in one condition. OnProgrammer does the same for the other kind.
bool Fed(const tavoxline_unattended* u) {
    return u != nullptr && u->fed != nullptr;
}

bool OnProgrammer(const tavoxline_unattended* u) {
    return u != nullptr && u->runner != nullptr;
}

}  // namespace

extern "C" {

// Checks the arguments, copies the options, reads the project's parameters, builds the runner,
// then opens the project. Until the final release the handle is owned by a unique_ptr, so an early
// return or an exception frees it.
tavoxline_status tavoxline_unattended_open(int32_t channel,
                                           const tavoxline_unattended_options* options,
                                           tavoxline_unattended** unattended, char* error) {
    WriteText(error, "");
    if (unattended == nullptr)
        return Refuse(error, "no place for the channel given");
    *unattended = nullptr;
    if (options == nullptr || options->board.project == nullptr ||
        options->board.project[0] == '\0')
        return Refuse(error, "no project given");
    if (channel < 0 || channel >= TAVOX_MAX_CHANNELS)
        return Refuse(error, "the channel is 0 to 15");
    // An empty series counts as none. It then needs no store, and the cycle is given a null
    // series.
    const bool numbered = options->board.series != nullptr && options->board.series[0] != '\0';
    if (numbered && options->store == nullptr)
        return Refuse(error, "a series needs a store");
    return Guarded(error, [&] {
        auto u = std::make_unique<tavoxline_unattended>();
        u->channel = channel;
        u->callback = options->on_happening;
        u->userData = options->user_data;
        u->store = options->store;
        u->project = options->board.project;
        u->series = numbered ? options->board.series : "";
        u->serialFormat =
            options->board.serial_format != nullptr ? options->board.serial_format : "";
        // Copies the whole struct, then redirects its texts to the handle's own strings. The
        // strings are filled first, because assigning to one afterwards could move its buffer away
        // from the pointer.
        u->board = options->board;
        u->board.project = u->project.c_str();
        u->board.series = numbered ? u->series.c_str() : nullptr;
        // Null and empty stay distinct here: a null format is passed on as null, an empty one as
        // an empty string.
        u->board.serial_format =
            options->board.serial_format != nullptr ? u->serialFormat.c_str() : nullptr;

        const tavoxlink::Result params = tavoxlink::Call(
            [&](std::int32_t* r, char* t) { GetProjParams(channel, u->project.c_str(), r, t); });
        // The parameter text is read only when the call answered resOk, so the text of an error is
        // never taken for parameters.
        const std::optional<unattended::TargetSupply> supply =
            params.code == resOk ? unattended::TargetSupplyOf(params.text) : std::nullopt;
        const bool lost = unattended::MeansChannelLost(params.code);
        // Two cases go on: a known supply, and an answer that says the channel is gone. Anything
        // else ends here, because without the supply the probe would not know which call to make.
        if (!supply && !lost) {
            WriteText(error, "cannot tell from the project how its target is supplied: " +
                                 tavoxlink::Message(params));
            return TAVOXLINE_DEVICE_FAILED;
        }
        // The runner's callbacks outlive the local `u`, so they capture the bare address, which
        // stays the same when the unique_ptr lets go of it.
        tavoxline_unattended* const self = u.get();
        // The supply falls back to Itself only for a channel that is gone, and that channel is
        // taken out just below. The runner has to exist first, since it is the one told of the
        // loss.
        u->runner = std::make_unique<unattended::ChannelRunner>(
            unattended::SocketWatch(u->calls, channel,
                                    supply.value_or(unattended::TargetSupply::Itself),
                                    [self] { return self->Now(); }),
            [self] { return self->RunBoard(); },
            [self](const Happening& h, const unattended::UnattendedChannel& machine) {
                self->Tell(h, machine);
            },
            [self] { return self->Now(); }, [self] { self->Ended(); });
        // After a failed parameter read the open is not tried. The channel is still handed over
        // and the call returns TAVOXLINE_OK, so the host learns of the loss as a happening or from
        // the state.
        if (lost) {
            u->runner->Lose(tavoxlink::Message(params), params.code);
        } else if (const tavoxlink::Result open = tavox::line::OpenProject(channel, u->project);
                   unattended::MeansChannelLost(open.code)) {
            // The open also reports the target's condition (no board, say): the project is
            // open all the same. Only a missing project, card or programmer takes it out.
            u->runner->Lose(tavoxlink::Message(open), open.code);
        } else {
            // The release on the card is read as the line is armed, not on its first board.
            tavox::line::ProcessFingerprints().ConfirmParameters(channel, "", u->project,
                                                                 params.text, true);
        }
        *unattended = u.release();
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_new(int32_t channel,
                                          tavoxline_happening_callback on_happening,
                                          void* user_data, tavoxline_unattended** unattended) {
    if (unattended == nullptr)
        return TAVOXLINE_INVALID_ARGUMENT;
    *unattended = nullptr;
    return Guarded(nullptr, [&] {
        auto u = std::make_unique<tavoxline_unattended>();
        u->channel = channel;
        u->callback = on_happening;
        u->userData = user_data;
        // Having `fed` and no runner is what lets the feeding functions accept this handle and
        // makes the step, run and probe functions refuse it.
        u->fed = std::make_unique<unattended::UnattendedChannel>();
        *unattended = u.release();
        return TAVOXLINE_OK;
    });
}

// Frees the mutex and the queue as well, so no other thread may still be inside a call on this
// channel. The records_json of the last wait goes with it.
void tavoxline_unattended_close(tavoxline_unattended* unattended) {
    if (unattended == nullptr)
        return;
    if (unattended->runner) {
        // Stop only asks, so Join must follow before the delete: the runner's thread calls back
        // into this object until it ends.
        unattended->runner->Stop();
        unattended->runner->Join();
    }
    delete unattended;
}

tavoxline_status tavoxline_unattended_step(tavoxline_unattended* unattended, char* error) {
    WriteText(error, "");
    if (!OnProgrammer(unattended))
        return Refuse(error, "not a channel on a programmer");
    // Refused because a step makes programmer calls on the calling thread, while a running channel
    // makes them on its own.
    if (unattended->runner->Running())
        return Refuse(error, "the channel runs on its own thread");
    return Guarded(error, [&] {
        unattended->runner->Step();
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_run(tavoxline_unattended* unattended, char* error) {
    WriteText(error, "");
    if (!OnProgrammer(unattended))
        return Refuse(error, "not a channel on a programmer");
    return Guarded(error, [&] {
        unattended->runner->Start();
        return TAVOXLINE_OK;
    });
}

// Takes no lock and waits for nothing. `runner` is set before _open hands out the handle and is
// not replaced afterwards, so another thread can read the pointer. A channel made by _new has
// nothing to stop and gives TAVOXLINE_OK.
tavoxline_status tavoxline_unattended_stop(tavoxline_unattended* unattended) {
    if (unattended == nullptr)
        return TAVOXLINE_INVALID_ARGUMENT;
    if (unattended->runner)
        unattended->runner->Stop();
    return TAVOXLINE_OK;
}

tavoxline_status tavoxline_unattended_wait(tavoxline_unattended* unattended,
                                           tavoxline_happening* happening, int32_t timeout_ms) {
    if (unattended == nullptr || happening == nullptr || timeout_ms < 0)
        return TAVOXLINE_INVALID_ARGUMENT;
    return Guarded(nullptr, [&] {
        std::unique_lock lock(unattended->mutex);
        // False for a fed channel, which has no runner, so waiting on one never blocks.
        const auto running = [unattended] {
            return unattended->runner != nullptr && unattended->runner->Running();
        };
        // The condition is tested before the first sleep, so a queued happening, an ended channel
        // or a time-out of 0 returns at once. On a fed channel with an empty queue, a time-out of
        // 1000 still gives TAVOXLINE_NOT_FOUND immediately.
        unattended->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                     [&] { return !unattended->waiting.empty() || !running(); });
        // Only the queue decides, not whether the channel runs: happenings left by a channel that
        // has ended can still be taken one by one.
        if (unattended->waiting.empty())
            return TAVOXLINE_NOT_FOUND;
        Waiting w = std::move(unattended->waiting.front());
        unattended->waiting.pop_front();
        // `w` dies with this call, so the text moves to the handle first. From here the pointer
        // given by the previous wait is no longer valid.
        unattended->taken = w.records.value_or(std::string());
        *happening = w.happening;
        // The pointer is null, not an empty text, when the happening had no records.
        happening->records_json = w.records ? unattended->taken.c_str() : nullptr;
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_state(tavoxline_unattended* unattended,
                                            tavoxline_channel_state* state, int32_t* boards_passed,
                                            int32_t* boards_failed, char* reason,
                                            int32_t* running) {
    if (unattended == nullptr)
        return TAVOXLINE_INVALID_ARGUMENT;
    // `reason` doubles as the error buffer: if the body throws, it holds the text of that failure
    // instead.
    return Guarded(reason, [&] {
        unattended::ChannelSummary summary;
        // The fed channel is read directly and without a lock, which is why only the thread that
        // feeds it may ask. The other kind goes through the runner's summary.
        if (unattended->fed) {
            summary = {unattended->fed->State(), unattended->fed->BoardsPassed(),
                       unattended->fed->BoardsFailed(), unattended->fed->Reason()};
        } else {
            summary = unattended->runner->Summary();
        }
        if (state != nullptr)
            *state = StateOf(summary.state);
        if (boards_passed != nullptr)
            *boards_passed = summary.passed;
        if (boards_failed != nullptr)
            *boards_failed = summary.failed;
        WriteText(reason, summary.reason);
        // Read after the summary and apart from it, so on a running channel the two can be a
        // moment apart.
        if (running != nullptr)
            *running = unattended->runner && unattended->runner->Running() ? 1 : 0;
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_feed(tavoxline_unattended* unattended,
                                           tavoxline_presence read, int64_t at_ms) {
    // Everything is checked before the channel sees the read, so a refused call changes nothing
    // and brings no happening.
    if (!Fed(unattended) || !InRange(read) || at_ms < 0)
        return TAVOXLINE_INVALID_ARGUMENT;
    return Guarded(nullptr, [&] {
        unattended->Tell(unattended->fed->OnPresence(FromC(read), Millis{at_ms}));
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_feed_answer(tavoxline_unattended* unattended, int32_t result,
                                                  const char* text, int64_t at_ms) {
    if (!Fed(unattended) || at_ms < 0)
        return TAVOXLINE_INVALID_ARGUMENT;
    return Guarded(nullptr, [&] {
        unattended::UnattendedChannel& fed = *unattended->fed;
        // Asked first, so an answer that arrives during a cycle or after a loss is dropped, even
        // one that says the programmer is gone. The call still gives TAVOXLINE_OK.
        if (!fed.WantsPresence())
            return TAVOXLINE_OK;
        if (unattended::MeansChannelLost(result))
            unattended->Tell(fed.OnLost(text != nullptr ? text : "", result, Millis{at_ms}));
        else
            unattended->Tell(fed.OnPresence(unattended::Presence::Unknown, Millis{at_ms}));
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_cycle_ended(tavoxline_unattended* unattended, int32_t result,
                                                  const char* text, int64_t at_ms) {
    if (!Fed(unattended) || at_ms < 0)
        return TAVOXLINE_INVALID_ARGUMENT;
    return Guarded(nullptr, [&] {
        // A null text becomes an empty one, because a C++ string or view must not be built from a
        // null pointer.
        unattended->Tell(unattended->fed->OnCycleEnd(
            unattended::ReadCycleEnd(result, text != nullptr ? text : ""), Millis{at_ms}));
        return TAVOXLINE_OK;
    });
}

// Unlike feed_answer, this neither judges `result` nor asks whether a read is wanted: the host has
// decided, so the code is passed on as given and also applies while a cycle runs.
tavoxline_status tavoxline_unattended_lose(tavoxline_unattended* unattended, int32_t result,
                                           const char* text, int64_t at_ms) {
    if (!Fed(unattended) || at_ms < 0)
        return TAVOXLINE_INVALID_ARGUMENT;
    return Guarded(nullptr, [&] {
        unattended->Tell(
            unattended->fed->OnLost(text != nullptr ? text : "", result, Millis{at_ms}));
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_unattended_probe(tavoxline_unattended* unattended,
                                            tavoxline_presence* read, int32_t* result, char* text) {
    // The outputs are set before the arguments are checked, so a refused call also leaves resNone
    // and an empty text instead of old values.
    if (result != nullptr)
        *result = resNone;
    WriteText(text, "");
    if (!OnProgrammer(unattended) || read == nullptr || unattended->runner->Running())
        return TAVOXLINE_INVALID_ARGUMENT;
    *read = TAVOXLINE_UNKNOWN;
    return Guarded(text, [&] {
        const unattended::ProbeRead probed = unattended->runner->Read();
        // On this path `*read` keeps the TAVOXLINE_UNKNOWN set above, so a host that looks only at
        // the read takes it for neither a board nor an empty socket.
        if (probed.programmerLost) {
            if (result != nullptr)
                *result = probed.result;
            WriteText(text, probed.text);
            return TAVOXLINE_DEVICE_FAILED;
        }
        *read = PresenceOf(probed.presence);
        return TAVOXLINE_OK;
    });
}

int32_t tavoxline_debounce_feed(tavoxline_debounce* debounce, tavoxline_presence read,
                                int64_t at_ms, int64_t* since_ms) {
    // The stored fields are checked as well as the read, since the struct is the caller's memory
    // and may never have been initialised.
    if (debounce == nullptr || !InRange(read) || !InRange(debounce->settled) ||
        !InRange(debounce->last))
        return -1;
    // Nothing is kept between calls: the debouncer is rebuilt from the caller's three fields, fed
    // once and written back. From the start value, PRESENT at 1000 gives 0 and run_start_ms 1000;
    // PRESENT at 1250 gives 1, with PRESENT settled since 1000.
    unattended::PresenceDebouncer socket(FromC(debounce->settled), FromC(debounce->last),
                                         Millis{debounce->run_start_ms});
    const auto change = socket.Feed(FromC(read), Millis{at_ms});
    // Written back before the early return, because a read that settles nothing still changes
    // `last` and the start of the run, and the next call depends on both.
    debounce->settled = PresenceOf(socket.Settled());
    debounce->last = PresenceOf(socket.Last());
    debounce->run_start_ms = socket.RunStart().count();
    if (!change)
        return 0;
    // Set only when a state settles; on a return of 0 the caller's value is left as it was.
    if (since_ms != nullptr)
        *since_ms = change->since.count();
    return 1;
}

// The names come from the C++ side, so both interfaces show the same words. A value outside the
// enum gets the name of Lost, the same fallback StateOf uses.
const char* tavoxline_channel_state_name(tavoxline_channel_state state) {
    switch (state) {
        case TAVOXLINE_ARMED:
            return unattended::ChannelStateName(unattended::ChannelState::Armed);
        case TAVOXLINE_PROGRAMMING:
            return unattended::ChannelStateName(unattended::ChannelState::Programming);
        case TAVOXLINE_PASSED:
            return unattended::ChannelStateName(unattended::ChannelState::Passed);
        case TAVOXLINE_FAILED:
            return unattended::ChannelStateName(unattended::ChannelState::Failed);
        case TAVOXLINE_LOST:
            break;
    }
    return unattended::ChannelStateName(unattended::ChannelState::Lost);
}

}  // extern "C"

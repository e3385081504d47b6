// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_line.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <thread>

#include "app.h"
#include "channel_selection.h"
#include "engineer_gate.h"
#include "library_call.h"
#include "line_store.h"
#include "locked_record_store.h"
#include "programmer_list.h"
#include "progress_view.h"
#include "socket_progress.h"
#include "record_text.h"
#include "release_gate.h"
#include "spool_notice.h"
#include "store_error.h"
#include "store_location.h"
#include "tavoxlink.h"
#include "usage_error.h"

#ifndef TAVOX_VERSION
// Fallback for a build that defines no version. The value goes into the run identity that is
// stored with the records.
#define TAVOX_VERSION "0"
#endif

namespace tavox::cli {
namespace {

using unattended::Happening;

// At file scope because a signal handler gets no context of its own. RunAutoLine hands it to Run
// as the stop flag.
std::atomic<bool> interrupted{false};

// Only sets the flag, since little else is allowed inside a signal handler. The channels see it
// between two turns, so a board whose cycle is running is still finished and recorded.
extern "C" void OnStopSignal(int /*signal*/) {
    interrupted.store(true);
}

// Ctrl-C and SIGTERM end the line after the running cycles, for as long as the object lives.
class StopSignals {
  public:
    // The flag is cleared before the handlers go in. The other way round, a signal arriving just
    // after the installation would be wiped out, and without the reset a stop from an earlier run
    // would end this one at once.
    StopSignals() {
        interrupted.store(false);
        previousInt_ = std::signal(SIGINT, &OnStopSignal);
        previousTerm_ = std::signal(SIGTERM, &OnStopSignal);
    }
    ~StopSignals() {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    // A copy would put the previous handlers back a second time, and too early, when the first of
    // the two objects dies.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    void (*previousInt_)(int) = SIG_DFL;
    void (*previousTerm_)(int) = SIG_DFL;
};

// Fields of the "done" event. The result appears twice, as a name to read and as the library's
// number in "code"; the time is in whole milliseconds.
nlohmann::ordered_json BoardDoneFields(const Happening& h) {
    return {{"passed", h.passed},
            {"present_to_done_ms", h.presentToDone.count()},
            {"result", TPrgResultName(h.result)},
            {"code", h.result},
            {"text", h.text}};
}

}  // namespace

// The channels keep references to plan, context and this object, so plan and context must outlive
// the line. The plan needs at least one step, because its first file is the one opened on each
// channel.
AutoLine::AutoLine(const std::vector<Device>& devices, const GangPlan& plan,
                   unattended::TargetSupply supply, StepContext& context,
                   store::RecordStore* records, RunIdentity identity, std::string series,
                   Output output)
    : context_(context),
      records_(records),
      identity_(std::move(identity)),
      series_(std::move(series)),
      output_(output) {
    for (const Device& device : devices)
        channels_.push_back(std::make_unique<AutoChannel>(device, plan, supply, context, *this));
    const std::string& file = plan.steps.front().file;
    // A second loop on purpose: Prepare can report a lost channel, which comes back through
    // Happened to Show, and Show searches channels_. By now the list is complete.
    for (const auto& channel : channels_)
        channel->Prepare(file);
}

// The stop flag is read only between turns. One turn may be a single socket read or a board's
// whole cycle, so after a stop Run can go on for as long as the longest running cycle takes.
void AutoLine::Run(const std::atomic<bool>& stop, bool threaded) {
    const auto turns = [&](AutoChannel& channel) {
        while (!stop.load()) {
            channel.Turn();
            context_.pacer.Sleep(kProbeEvery);
        }
    };
    if (threaded) {
        // The jthreads join when this vector is destroyed at the return, so Run comes back only
        // after the last channel has ended. The vector is declared after turns, which the threads
        // use by reference.
        std::vector<std::jthread> threads;
        for (const auto& channel : channels_)
            threads.emplace_back([&turns, &channel] { turns(*channel); });
        return;
    }
    while (!stop.load()) {
        for (const auto& channel : channels_) {
            // Checked again before each channel, so that a stop set during one channel's cycle
            // does not let the next channel start a board.
            if (stop.load())
                break;
            channel->Turn();
        }
        context_.pacer.Sleep(kProbeEvery);
    }
}

// Runs on the reporting channel's thread, so several calls may overlap. The shared maps are
// changed under the lock, and the board concerned is moved out into done or gone. The store is
// then called without the lock, because Store and StoreGone take the same non-recursive mutex when
// they fail, and a slow store would hold up the other channels.
void AutoLine::Happened(const Device& device, const unattended::UnattendedChannel& channel,
                        const Happening& happening) {
    std::optional<Pending> done;
    std::optional<Pending> gone;
    {
        std::scoped_lock lock(mutex_);
        const int ch = device.channel;
        switch (happening.kind) {
            case Happening::Kind::BoardDone: {
                // BoardRecords filled this entry just before, on the same thread. Erasing it
                // leaves nothing of this board for the channel's next one.
                Pending board = std::move(cycling_[ch]);
                cycling_.erase(ch);
                board.presentToDoneMs = happening.presentToDone.count();
                done = std::move(board);
                break;
            }
            case Happening::Kind::BoardOut:
                // There may be no entry, for instance after the channel was lost; then gone stays
                // empty and no time is written.
                if (const auto at = pending_.find(ch); at != pending_.end()) {
                    gone = std::move(at->second);
                    pending_.erase(at);
                }
                break;
            case Happening::Kind::ChannelLost:
                problems_.push_back(fmt::format("channel {} ({}) is out: {}", ch, device.programmer,
                                                happening.text));
                // No board will be taken out of a channel that is out: its records stay as they
                // were written, without a gone time.
                pending_.erase(ch);
                break;
            default:
                break;
        }
    }
    // Each board's records are written as its cycle ends, so a run that dies with boards still
    // in loses none of them; the time until the board is out is added when it comes.
    if (done) {
        // Stored first, then put into pending_, so the entry already holds the rows to which the
        // gone time is added. The board's BoardOut cannot overtake this, as it comes on the same
        // thread.
        done->stored = Store(*done);
        std::scoped_lock lock(mutex_);
        pending_[device.channel] = std::move(*done);
    }
    if (gone)
        StoreGone(*gone, happening.doneToGone.count());
    if (output_.events != nullptr) {
        switch (happening.kind) {
            case Happening::Kind::BoardIn:
                output_.events->Board(device, "present", nlohmann::ordered_json::object());
                break;
            case Happening::Kind::BoardDone:
                output_.events->Board(device, "done", BoardDoneFields(happening));
                break;
            case Happening::Kind::BoardOut:
                output_.events->Board(device, "gone",
                                      {{"done_to_gone_ms", happening.doneToGone.count()}});
                break;
            case Happening::Kind::ChannelLost:
                output_.events->Board(device, "lost",
                                      {{"result", TPrgResultName(happening.result)},
                                       {"code", happening.result},
                                       {"text", happening.text}});
                break;
            case Happening::Kind::StartCycle:
                break;
        }
    }
    // The cycle's start shows with the board's arrival: one line, not two.
    if (happening.kind != Happening::Kind::StartCycle)
        Show(device, channel);
}

// Called before the channel reports BoardDone. The records wait in cycling_ until then, because
// the time from present to done is not known yet.
void AutoLine::BoardRecords(const Device& device, const GangResult& result) {
    {
        std::scoped_lock lock(mutex_);
        cycling_[device.channel].records = result.records;
        for (const std::string& problem : result.problems)
            problems_.push_back(problem);
    }
    // With --events the results stream carries the event stream, so no text lines are mixed into
    // it. Otherwise WriteAbove prints under the view's own lock and keeps the live lines below the
    // text.
    if (output_.events == nullptr) {
        for (const DeviceRecord& record : result.records) {
            if (output_.live != nullptr)
                output_.live->WriteAbove(output_.results, RecordText(record));
            else
                output_.results << RecordText(record) << std::flush;
        }
    }
}

void AutoLine::StoreWait(const Device& device, const unattended::UnattendedChannel& channel,
                         const std::string& why) {
    // An empty reason means that numbers are issued again, and is sent as "numbers" without
    // fields; otherwise "waiting" carries the reason.
    if (output_.events != nullptr) {
        output_.events->Board(
            device, why.empty() ? "numbers" : "waiting",
            why.empty() ? nlohmann::ordered_json::object() : nlohmann::ordered_json{{"text", why}});
    }
    Show(device, channel);
}

void AutoLine::Show(const Device& device, const unattended::UnattendedChannel& channel) {
    if (output_.live == nullptr)
        return;
    ChannelLine line{device,
                     channel.State(),
                     channel.BoardsPassed(),
                     channel.BoardsFailed(),
                     {},
                     channel.Reason(),
                     {}};
    // The serial number and the wait reason belong to the AutoChannel, not to the state passed in.
    // Only the reporting channel's own values are read, on its own thread, so no lock is needed.
    for (const auto& c : channels_) {
        if (c->device().channel == device.channel) {
            line.lastSerial = c->LastSerial();
            line.storeWait = c->StoreWaitReason();
        }
    }
    output_.live->Update(line);
}

// Each record is tried on its own. If the program record is stored and the verify record fails,
// the result holds one row, the other becomes a problem in the summary, and the gone time is later
// added to that one row only.
std::vector<store::ProductionRecord> AutoLine::Store(const Pending& board) {
    std::vector<store::ProductionRecord> stored;
    for (const DeviceRecord& record : board.records) {
        store::ProductionRecord row = ToProductionRecord(record, identity_, series_);
        row.presentToDoneMs = board.presentToDoneMs;
        try {
            // A line without a store takes the same path as a failing one: each record is reported
            // as missing.
            if (records_ == nullptr)
                throw store::StoreError("no record store");
            records_->Add(row);
            stored.push_back(std::move(row));
        } catch (const std::exception& e) {
            std::scoped_lock lock(mutex_);
            ++unstored_;
            problems_.push_back(fmt::format("{}: a record of channel {} is missing from it",
                                            e.what(), record.channel));
        }
    }
    return stored;
}

// Uses records_ without a null check: rows get into stored only after Add has succeeded on it.
void AutoLine::StoreGone(const Pending& board, std::int64_t doneToGoneMs) {
    for (const store::ProductionRecord& row : board.stored) {
        try {
            records_->AddDoneToGone(row, doneToGoneMs);
        } catch (const std::exception& e) {
            // The record itself is in the store; only the operator time is missing.
            std::scoped_lock lock(mutex_);
            problems_.push_back(
                fmt::format("{}: the gone time of a record of channel {} is "
                            "missing from it",
                            e.what(), row.channel));
        }
    }
}

// To be called after Run has returned, when no channel can add to pending_ or update the live
// lines any more.
void AutoLine::Finish() {
    {
        // Boards still in their sockets: their records are written, without a gone time.
        std::scoped_lock lock(mutex_);
        pending_.clear();
    }
    if (output_.live != nullptr)
        output_.live->Stop();
}

// Reads the channels' counters without a lock, so it belongs after Run, when the channel threads
// have been joined. The same holds for Failed.
int AutoLine::Passed() const {
    int n = 0;
    for (const auto& c : channels_)
        n += c->state().BoardsPassed();
    return n;
}

int AutoLine::Failed() const {
    int n = 0;
    for (const auto& c : channels_)
        n += c->state().BoardsFailed();
    return n;
}

// Checks the request first, then opens the store and the series, and only then looks for
// programmers. The line itself runs until a stop signal; after it come the summary and the exit
// status.
int RunAutoLine(const AutoRequest& request, std::ostream& out, std::ostream& err, bool terminal) {
    if (request.steps.empty() || request.steps.front().kind != StepKind::program)
        throw UsageError("auto: give program FILE, and verify FILE after it if wanted");
    for (std::size_t i = 1; i < request.steps.size(); ++i) {
        // With program, verify, verify the third step has i = 2 and is refused, although its kind
        // is right.
        if (request.steps[i].kind != StepKind::verify || i > 1)
            throw UsageError("auto runs program FILE and at most one verify FILE after it");
    }
    // The parsed result is dropped here; FindProgrammers gets the text itself further down.
    ParseChannels(request.channels, TAVOX_MAX_CHANNELS);
    CheckExpectedFingerprint(request.expect);
    const std::vector<std::string> wanted = request.programmers.empty()
                                                ? std::vector<std::string>()
                                                : ParseProgrammers(request.programmers);
    const store::ChosenLocation where = store::ChooseLocation(request.db);
    // A store that goes away during the shift is connected to again when it is back; records
    // wait in the spool meanwhile.
    const std::unique_ptr<store::LineStore> opened = store::OpenLineStore(where.location);
    // Works on *opened, which therefore has to live longer. opened is also kept for the spool's
    // delivery and state at the end.
    store::LockedRecordStore records(*opened);
    const std::string seriesName = request.series ? request.series->name : std::string();
    if (request.series) {
        OpenSeriesOfRun(records, *request.series);
        WarnOfSimulatedSeries(err, request.series->name, records.Location());
    }

    const std::optional<FoundProgrammers> found = FindProgrammers(wanted, request.channels, err);
    if (!found)
        return kNoProgrammer;
    const int count = found->count;
    const std::vector<Device>& devices = found->devices;
    {
        ThreadExecutor readers;
        RequireOneRelease(request.steps, devices, request.expect, readers);
    }
    const std::string& file = request.steps.front().file;
    // Asked once, on the first device and for the program step's file; the answer decides how the
    // sockets of all channels are probed. A failed call and a text without a known supply both end
    // in the usage error below.
    const Outcome params = CallLibrary(
        devices.front().channel, "GetProjParams",
        [&](auto r, auto t) { GetProjParams(devices.front().channel, file.c_str(), r, t); });
    const std::optional<unattended::TargetSupply> supply =
        params.code == resOk ? unattended::TargetSupplyOf(params.text) : std::nullopt;
    if (!supply) {
        throw UsageError(fmt::format("auto: cannot tell from {} how its target is supplied: {}",
                                     file, Printable(params.text)));
    }

    std::unique_ptr<ProgressSink> progress;
    EventStream* events = nullptr;
    if (request.events) {
        auto stream = std::make_unique<EventStream>(out);
        // Taken before the move. Moving the unique_ptr leaves the stream where it is, so events
        // stays valid as long as progress does.
        events = stream.get();
        progress = std::move(stream);
        events->RunStarted(1, count, devices);
    } else {
        progress = std::make_unique<SilentProgress>();
    }
    // On a terminal the record lines on stdout usually share the screen with the live lines.
    AutoLiveView live(err, terminal && !request.plain, devices, StderrColumns,
                      ::isatty(STDOUT_FILENO) != 0);
    // The line's dashboard sees each socket's state (`tavox serve`).
    SocketProgress sockets(*progress, where.location, CurrentIdentity(TAVOX_VERSION).station);
    // Update calls this before it takes the view's lock, on the thread of the channel concerned.
    // It refers to sockets, which dies before live; that is fine because drawing and stopping the
    // view do not call it.
    live.Observe([&sockets](const ChannelLine& line) { sockets.Channel(line); });
    // The view drew its first lines before it had an observer, so the first state is sent by hand.
    // This has to come before the line is built: its constructor may report a lost channel, which
    // an armed state sent later would cover up.
    for (const Device& device : devices) {
        ChannelLine armed;  // until its first board
        armed.device = device;
        sockets.Channel(armed);
    }
    SystemPacer pacer;
    StepContext context{pacer, sockets, request.follow, &out};
    const RunIdentity identity = CurrentIdentity(TAVOX_VERSION);
    GangPlan plan{request.steps, {&records, seriesName, identity.station}, request.burnOnFail};
    AutoLine line(devices, plan, *supply, context, &records, identity, seriesName,
                  {out, events, &live});
    {
        // The handlers are in place only while the line runs. Afterwards the previous ones are
        // back, so Ctrl-C has its former effect during the final delivery and the report.
        const StopSignals signals;
        line.Run(interrupted, true);
    }
    line.Finish();
    RunSummary summary{
        1, line.Passed(), line.Failed(), line.Passed(), line.Failed(), line.Problems()};
    // What the spool still holds is kept, but not in the store that others read.
    opened->Deliver();
    const store::StoreState stored = opened->State();
    // Waiting records count as a problem and so change the exit status: 12 passed, 0 failed and 3
    // records waiting gives kSomeFailed.
    if (stored.waiting > 0)
        summary.problems.push_back(SpoolNotice(stored));
    if (events != nullptr) {
        events->Summary(summary);
    } else {
        out << fmt::format("auto: {} passed, {} failed\n", summary.passed, summary.failed);
        for (const std::string& problem : summary.problems)
            out << "auto: " << Printable(problem) << "\n";
        out << fmt::format("records in {}{}\n", records.Location(), SimulatedMark()) << std::flush;
    }
    // Nothing waits any more, so a remaining notice is only information: it goes to err and leaves
    // the exit status alone.
    if (stored.waiting == 0) {
        if (const std::string spooled = SpoolNotice(stored); !spooled.empty())
            err << "tavox: " << Printable(spooled) << "\n";
    }
    for (const std::string& problem : summary.problems) {
        // Without --events the problems are already on out; with it they are repeated here as
        // plain text for whoever watches err.
        if (events != nullptr)
            err << "tavox: " << Printable(problem) << "\n";
    }
    return summary.failed > 0 || !summary.problems.empty() ? kSomeFailed : kAllPassed;
}

}  // namespace tavox::cli

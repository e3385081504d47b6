// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `tavox auto`: an unattended line. Every chosen channel arms itself, programs each board once
// as it comes (and verifies it, with its serial number from the store when a series is given),
// shows pass or fail until the board is out, and arms again, until the run is interrupted.
#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auto_channel.h"
#include "auto_live_view.h"
#include "event_stream.h"
#include "production_record.h"
#include "record_store.h"

namespace tavox::cli {

struct AutoRequest {
    std::vector<Step> steps;  // program, then maybe verify
    std::string channels = "all";
    std::string programmers;
    bool events = false;
    bool plain = false;
    FollowSettings follow;
    std::optional<std::string> db;
    std::optional<store::SeriesDefinition> series;  // with --serial
    bool burnOnFail = false;
    std::string expect;  // the release every card must hold; empty: one release, whichever
};

// How often an idle channel reads its socket: the line layer's period.
inline constexpr std::chrono::milliseconds kProbeEvery = unattended::SocketWatch::kProbeEvery;

// The line once its programmers are chosen: channels, records and output. Records of a board
// go into the store when the board is out, with its operator times, or when the run ends.
class AutoLine final : public AutoListener {
  public:
    struct Output {
        std::ostream& results;  // record lines and the summary (stdout)
        EventStream* events;    // --events, or none
        AutoLiveView* live;     // the live lines, or none
    };
    AutoLine(const std::vector<Device>& devices, const GangPlan& plan,
             unattended::TargetSupply supply, StepContext& context, store::RecordStore* records,
             RunIdentity identity, std::string series, Output output);

    // Runs until `stop` is set, then ends after the boards whose cycles are running. Threaded:
    // each channel on its own thread; otherwise the channels take turns on the calling thread
    // (tests on the virtual clock, where one thread drives the clock).
    void Run(const std::atomic<bool>& stop, bool threaded);
    // Stores the records of boards still in their sockets and tells the summary.
    void Finish();

    int Passed() const;
    int Failed() const;
    const std::vector<std::string>& Problems() const { return problems_; }

    void Happened(const Device& device, const unattended::UnattendedChannel& channel,
                  const unattended::Happening& happening) override;
    void BoardRecords(const Device& device, const GangResult& result) override;
    void StoreWait(const Device& device, const unattended::UnattendedChannel& channel,
                   const std::string& why) override;

  private:
    struct Pending {
        std::vector<DeviceRecord> records;
        std::int64_t presentToDoneMs = 0;
        std::vector<store::ProductionRecord> stored;  // as written, for the gone time
    };
    // Writes the board's records; gives those the store took.
    std::vector<store::ProductionRecord> Store(const Pending& board);
    void StoreGone(const Pending& board, std::int64_t doneToGoneMs);
    void Show(const Device& device, const unattended::UnattendedChannel& channel);

    std::vector<std::unique_ptr<AutoChannel>> channels_;
    StepContext& context_;
    store::RecordStore* records_;
    RunIdentity identity_;
    std::string series_;
    Output output_;
    mutable std::mutex mutex_;
    std::map<int, Pending> pending_;  // by channel: done, not yet out
    std::map<int, Pending> cycling_;  // by channel: records of the cycle that just ended
    std::vector<std::string> problems_;
    int unstored_ = 0;
};

// `tavox auto ...` as the command line gives it; the exit status.
int RunAutoLine(const AutoRequest& request, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "device_watch.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library_call.h"
#include "programmer_list.h"
#include "tavoxlink.h"

namespace tavox::cli {
namespace {

using namespace std::chrono_literals;

// How long a removal waits for the library to see which device went.
constexpr auto kGoneSettle = 1s;
constexpr auto kGoneStep = 50ms;

}  // namespace

// Shared by the library's notification thread, which adds to the queue, and the thread in
// Watch::Run, which empties it. The mutex guards the queue.
struct DeviceWatch::Changes {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::int32_t> queue;

    // On the library's notification thread: only queue the change.
    static void Queue(std::int32_t change, void* context) {
        // The context is the pointer the DeviceWatch constructor registered, so the Changes must
        // live as long as the handler is set.
        auto* changes = static_cast<Changes*>(context);
        {
            std::scoped_lock lock(changes->mutex);
            changes->queue.push_back(change);
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        changes->arrived.notify_one();
    }
};

namespace {

// The serial numbers as the list before the watch found them, also beside a programmer without
// one.
std::vector<std::string> SerialsByChannel() {
    return ProgrammerSerials(CountChannels());
}

// What the status poll answers once the channel has seen its device go.
bool IsGone(const Outcome& status) {
    // Code and text must both match: progTimeOutErr with another text leaves the channel counted
    // as present.
    return status.code == progTimeOutErr && status.text == "communication error";
}

// For the person watching, so local time, with its zone: "14:03:11 CET".
std::string Now() {
    return fmt::format("{:%H:%M:%S %Z}", fmt::localtime(std::time(nullptr)));
}

class Watch {
  public:
    Watch(std::ostream& out, const std::atomic<bool>& stop, DeviceWatch::Changes& changes)
        : out_(out), stop_(stop), changes_(changes) {}

    void Run() {
        out_ << "Watching for programmers plugged in and removed (Ctrl+C ends).\n" << std::flush;
        while (!stop_.load()) {
            std::unique_lock lock(changes_.mutex);
            // Nothing signals the condition when `stop` is set, so the wait is cut to 100 ms and
            // the loop looks at the flag again. A wait that runs out leaves an empty batch.
            changes_.arrived.wait_for(lock, 100ms, [this] { return !changes_.queue.empty(); });
            std::deque<std::int32_t> batch;
            // The whole queue is taken at once and the lock released before reporting, since a
            // removal can take about a second and the library's thread must not wait that long to
            // queue the next change.
            batch.swap(changes_.queue);
            lock.unlock();
            for (const std::int32_t change : batch)
                Report(change);
        }
    }

  private:
    void Report(std::int32_t change) {
        if (change == TAVOX_DEVICE_ARRIVAL) {
            out_ << fmt::format(
                        "{}  programmer plugged in; a new search (tavox list) takes it in\n", Now())
                 << std::flush;
            return;
        }
        // Any change other than an arrival is handled as a removal.
        const std::vector<int> gone = NewlyGone();
        if (gone.empty())
            out_ << fmt::format("{}  programmer removed\n", Now());
        for (const int ch : gone) {
            const std::string& serial = serials_[static_cast<std::size_t>(ch)];
            out_ << fmt::format("{}  programmer removed: ch {}{}\n", Now(), ch,
                                serial.empty() ? "" : "  " + serial);
        }
        out_ << std::flush;
    }

    // The channels whose programmer the library has just seen go; it may take a moment.
    std::vector<int> NewlyGone() {
        std::vector<int> gone;
        // Polls every channel not yet reported until a round finds at least one gone. With 50 ms
        // steps up to and including 1 s that is at most 21 rounds; the time spent in the calls is
        // not counted. Channels found in the same round are returned together.
        for (auto waited = 0ms; gone.empty() && waited <= kGoneSettle; waited += kGoneStep) {
            for (int ch = 0; ch < static_cast<int>(serials_.size()); ++ch) {
                if (reported_.contains(ch))
                    continue;
                const Outcome status = CallLibrary(
                    ch, "GetProgStatus", [&](auto r, auto t) { GetProgStatus(ch, r, t); });
                if (IsGone(status)) {
                    gone.push_back(ch);
                    // Keeps a channel from being named again at the next removal.
                    reported_.insert(ch);
                }
            }
            if (gone.empty())
                std::this_thread::sleep_for(kGoneStep);
        }
        return gone;
    }

    std::ostream& out_;
    const std::atomic<bool>& stop_;
    DeviceWatch::Changes& changes_;
    // Read once, when the Watch is built, so the channel list must already exist then. Programmers
    // plugged in later are not added.
    const std::vector<std::string> serials_ = SerialsByChannel();
    std::set<int> reported_;
};

// At namespace scope because a signal handler gets no context pointer.
std::atomic<bool> interrupted{false};

// Only sets the flag, as little else is allowed in a signal handler; Watch::Run sees it at its
// next turn.
extern "C" void OnInterrupt(int) {
    interrupted.store(true);
}

}  // namespace

DeviceWatch::DeviceWatch() : changes_(std::make_unique<Changes>()) {
    // The Changes are created in the initializer list, before the library can call Queue with
    // their address.
    TavoxLinkSetDeviceChangeHandler(&Changes::Queue, changes_.get());
}

DeviceWatch::~DeviceWatch() {
    // Takes the handler away before the member changes_ is destroyed, as the library holds a plain
    // pointer to it.
    TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
}

void DeviceWatch::Run(std::ostream& out, const std::atomic<bool>& stop) {
    Watch(out, stop, *changes_).Run();
}

int DeviceWatch::RunUntilInterrupted(std::ostream& out) {
    // Cleared before the handlers are installed: a flag left from an earlier run would end this
    // one at once, and clearing it later could wipe out a fresh signal.
    interrupted = false;
    const auto previousInt = std::signal(SIGINT, &OnInterrupt);
    const auto previousTerm = std::signal(SIGTERM, &OnInterrupt);
    Run(out, interrupted);
    // Puts back the handlers found on entry, so Ctrl+C acts after the watch as it did before.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return 0;
}

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Records the virtual programmer's real exchanges as fuzz inputs: the calls of a few everyday
// scenarios, each followed by what the programmer answered to every packet written.
//
//   record_fuzz_seeds OUTPUT_FOLDER
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "answer_stream.h"
#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "call_program.h"
#include "device_decorators.h"
#include "sim/sim_bus.h"
#include "virtual_clock.h"

namespace tavox::fuzz {
namespace {

using Packet = std::vector<std::uint8_t>;

// What went over the wire during one scenario, in the order the fuzz input reads it.
class Recording {
  public:
    // A write number of -1 marks the event as a call, which Encode tells apart from the writes
    // numbered from 0.
    void BeginCall(const FuzzCall& call) {
        std::scoped_lock lock(mutex_);
        events_.push_back({call, -1});
    }
    void Written() {
        std::scoped_lock lock(mutex_);
        // Numbers run across all devices, matching the fuzz bus, where every device reads from one
        // input.
        events_.push_back({{}, ++lastWrite_});
    }
    void Arrived(Packet packet) {
        std::scoped_lock lock(mutex_);
        // A packet belongs to the latest write, whichever device it came from. Before the first
        // write there is nothing it could answer.
        if (lastWrite_ >= 0)
            answers_[lastWrite_].push_back(std::move(packet));
    }
    std::vector<std::uint8_t> Encode() {
        std::scoped_lock lock(mutex_);
        std::vector<std::uint8_t> out;
        for (const auto& [call, write] : events_) {
            if (write < 0)
                WriteCall(out, call);
            else
                WriteAnswer(out, answers_[write]);
        }
        return out;
    }
    // The write counter runs on. A late packet from the previous scenario is then filed under an
    // old number that has no event any more, and so never reaches the next seed.
    void Clear() {
        std::scoped_lock lock(mutex_);
        events_.clear();
        answers_.clear();
    }

  private:
    struct Event {
        FuzzCall call;
        int write;  // -1 for the start of a call
    };
    std::mutex mutex_;
    std::vector<Event> events_;
    std::map<int, std::vector<Packet>> answers_;
    int lastWrite_ = -1;
};

Recording recording;
// Atomic because the devices test it on whichever thread reads or writes, while main switches it.
std::atomic<bool> recordingOn{false};

class RecordingDevice final : public test::ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override {
        // The write is numbered before it is passed on, because the answer may arrive before the
        // inner Write returns and would otherwise count for the write before it.
        if (recordingOn)
            recording.Written();
        return inner_->Write(data, timeout);
    }
    usb::IoResult Read(std::span<std::uint8_t> buffer) override {
        // The buffer holds the packet only after the inner read, and only its first r.bytes bytes
        // belong to it.
        const usb::IoResult r = inner_->Read(buffer);
        if (r.ok() && recordingOn)
            recording.Arrived(
                Packet(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes)));
        return r;
    }
};

FuzzCall Call(int ordinal, int channel = 0) {
    FuzzCall call;
    call.ordinal = static_cast<std::uint8_t>(ordinal);
    // Channels 0 and 1 leave bit 7 clear, so RunCall uses them as they are.
    call.channelByte = static_cast<std::uint8_t>(channel);
    return call;
}
FuzzCall Block(int ordinal, int address, int count) {
    FuzzCall call = Call(ordinal);
    call.address = static_cast<std::uint16_t>(address);
    // Counts up to 511 come through CountOf unchanged; a larger one would lose its upper bits.
    call.countWord = static_cast<std::uint16_t>(count);
    return call;
}
FuzzCall Named(int ordinal, const std::string& name) {
    FuzzCall call = Call(ordinal);
    // An empty name makes RunCall use the project file on the PC.
    call.fileName = name;
    return call;
}
FuzzCall Fuse(int selector) {
    FuzzCall call = Call(20);
    call.selector = static_cast<std::uint16_t>(selector);
    return call;
}

// The first name of the card's file list.
std::string FirstCardFile() {
    std::int32_t result = 0;
    // The buffer starts as zeros, so it reads as an empty list if the call writes nothing.
    std::vector<char> text(TAVOX_TEXT_MAX);
    GetFileNames(0, &result, text.data());
    const std::string list = text.data();
    // Names are separated by carriage returns; with a single name find returns npos and the whole
    // list is taken.
    return list.substr(0, list.find('\r'));
}

}  // namespace
}  // namespace tavox::fuzz

int main(int argc, char** argv) {
    using namespace tavox;
    using namespace tavox::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The virtual clock comes first, so that the search and all waits below run on it.
    test::ScopedVirtualClock clock;
    usb::SetBusForTesting(std::make_shared<test::WrappingBus>(
        sim::CreateBus("2"),
        [](auto inner, int) { return std::make_shared<RecordingDevice>(std::move(inner)); }));
    // The channels are found while recording is still off, so neither this search nor the file
    // list query gets into a seed.
    AbortAll();
    const std::string file = FirstCardFile();
    constexpr int kPolls = 12;
    // The list is taken by value and extended by twelve calls of ordinal 16. With the pause after
    // each call in the loop below, they cover at least 1200 ms of virtual time.
    auto polls = [](std::vector<FuzzCall> calls) {
        for (int i = 0; i < kPolls; ++i)
            calls.push_back(Call(16));
        return calls;
    };

    // A map is walked in name order, so card_files runs first, not identify. All scenarios share
    // one simulated programmer, which is not created anew between them.
    const std::map<std::string, std::vector<FuzzCall>> scenarios = {
        {"identify", {Call(43), Call(37), Call(44), Call(42), Call(43, 1), Call(37, 1)}},
        {"card_files",
         {Call(38), Named(36, file), Named(35, file), Call(33), Named(34, file), Call(32)}},
        {"program", polls({Named(35, file), Call(29)})},
        {"verify", polls({Named(35, file), Call(28)})},
        {"erase_check", {Named(35, file), Call(27), Call(26), Call(25), Call(30)}},
        {"target", {Fuse(0), Fuse(1), Fuse(2), Fuse(0x10), Call(31), Call(41)}},
        {"read_back",
         {Named(35, file), Block(15, 0, 0), Block(14, 0, 64), Block(13, 0, 0), Block(3, 0, 128),
          Block(2, 0, 32)}},
        {"write_blocks",
         {Named(35, file), Block(9, 224, 32), Block(8, 0, 16), Block(6, 0, 64), Block(11, 0, 32),
          Block(12, 0, 0)}},
        {"download", {Named(40, ""), Call(38), Named(39, "Board.PACK")}},
        {"cycles_each", polls({Named(35, file), Call(24), Call(23), Call(21), Call(22), Call(19),
                               Call(18), Call(17)})},
        {"search", {Call(45), Call(44), Call(43)}},
    };
    for (const auto& [name, calls] : scenarios) {
        recording.Clear();
        recordingOn = true;
        for (const FuzzCall& call : calls) {
            // The call must be noted before it runs, so that its writes follow it in the seed as
            // ReadCall and ReadAnswer expect them.
            recording.BeginCall(call);
            // The recorded calls pass the same checks as fuzzed ones; a broken rule aborts the
            // recorder before this seed is written.
            RunCall(call);
            // Gives answers still on their way time to arrive while recording is on.
            clock->SleepFor(Millis{100});
        }
        recordingOn = false;
        const std::vector<std::uint8_t> seed = recording.Encode();
        std::ofstream(folder + "/seed_" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()),
                   static_cast<std::streamsize>(seed.size()));
        std::printf("seed_%s: %zu bytes\n", name.c_str(), seed.size());
    }
    // The channels are dropped while the bus and the virtual clock they were found with are still
    // in place.
    DropChannels();
    usb::SetBusForTesting(nullptr);
    return 0;
}

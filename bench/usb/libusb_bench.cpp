// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The libusb transport on emulated devices: what 16 idle open channels cost, and the library's
// own share of a round trip (a command packet out, its answer into the channel's queue and out
// again): the total less the same round trip done with raw usbfs requests, which is what the
// emulation costs alone. The share includes libusb's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <sys/resource.h>
#include <cerrno>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "channels/usb_reader.h"
#include "usb/libusb_bus.h"
#include "usb/libusb_context.h"
#include "usb/packet_pipe.h"
#include "usb_emulation.h"

namespace tavox::test {
namespace {

// Answers every packet written with one packet: two header bytes and the payload echoed.
class EchoDevice final : public usb::Device {
  public:
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis) override {
        Bytes answer(data.begin(), data.end());
        pipe_.Push(std::move(answer));
        return {usb::IoStatus::Ok, data.size(), 0};
    }
    usb::IoResult Read(std::span<std::uint8_t> buffer) override { return pipe_.Read(buffer); }
    void Interrupt() override { pipe_.Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                             Millis) override {
        return {usb::IoStatus::Ok, 0, 0};
    }

  private:
    usb::PacketPipe pipe_;
};

DeviceLayout At(int port) {
    DeviceLayout layout;
    layout.ports = std::to_string(port);
    layout.address = port + 1;
    return layout;
}

// A testbed with `count` echoing devices and the libusb bus over them.
struct Bench {
    explicit Bench(int count) {
        for (int i = 0; i < count; ++i)
            testbed.Add(At(i + 1), std::make_shared<EchoDevice>());
        bus = usb::CreateLibusbBus();
    }
    ~Bench() {
        bus.reset();
        usb::LibusbContext::ResetForTesting();
    }
    Testbed testbed;
    std::shared_ptr<usb::Bus> bus;
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_IdleCpuOf16OpenChannels(benchmark::State& state) {
    Bench bench(16);
    std::vector<std::unique_ptr<TUSBreader>> channels;
    for (int i = 0; i < 16; ++i) {
        channels.push_back(std::make_unique<TUSBreader>(bench.bus));
        if (!channels.back()->OpenDevice(i)) {
            state.SkipWithError("an emulated device did not open");
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds() - before;
    }
    // CPU share of one core while the 16 channels wait for packets.
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleCpuOf16OpenChannels)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole library path: SendFrame through LibusbDevice::Write, the answer read by the reader
// thread into the queue, ReceiveFrame.
void BM_ChannelRoundTrip(benchmark::State& state) {
    Bench bench(1);
    TUSBreader channel(bench.bus);
    if (!channel.OpenDevice(0)) {
        state.SkipWithError("the emulated device did not open");
        return;
    }
    const std::uint8_t command[2] = {0x00, 'I'};
    std::uint8_t answer[8];
    for (auto _ : state) {
        channel.SendFrame(command, sizeof command);
        std::uint16_t n = sizeof answer;
        if (!channel.ReceiveFrame(answer, n)) {
            state.SkipWithError("no answer");
            return;
        }
    }
}
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The same round trip done on the device node with raw usbfs requests, as libusb does them but
// without libusb or the library: what the emulation costs alone.
bool SubmitAndReap(int fd, usbdevfs_urb& urb) {
    if (ioctl(fd, USBDEVFS_SUBMITURB, &urb) != 0)
        return false;
    for (;;) {
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, 2000) <= 0)
            return false;
        void* reaped = nullptr;
        if (ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped) == 0)
            return reaped == &urb;
        if (errno != EAGAIN)
            return false;
    }
}

void BM_EmulationRoundTripAlone(benchmark::State& state) {
    Testbed testbed;
    const EmulatedDevice& device = testbed.Add(At(1), std::make_shared<EchoDevice>());
    const int fd = open(device.DevNode().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("the emulated device did not open");
        return;
    }
    std::uint8_t packet[4] = {0x02, 0x00, 0x00, 'I'};
    std::uint8_t answer[512];
    for (auto _ : state) {
        usbdevfs_urb out{};
        out.type = USBDEVFS_URB_TYPE_BULK;
        out.endpoint = 0x01;
        out.buffer = packet;
        out.buffer_length = sizeof packet;
        usbdevfs_urb in{};
        in.type = USBDEVFS_URB_TYPE_BULK;
        in.endpoint = 0x81;
        in.buffer = answer;
        in.buffer_length = sizeof answer;
        if (!SubmitAndReap(fd, out) || !SubmitAndReap(fd, in)) {
            state.SkipWithError("a raw transfer failed");
            break;
        }
    }
    close(fd);
}
BENCHMARK(BM_EmulationRoundTripAlone)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace tavox::test

int main(int argc, char** argv) {
    tavox::test::RequireUmockdevPreload(argc, argv);
    // Finer timer slack makes the emulation's many short waits less noisy.
    prctl(PR_SET_TIMERSLACK, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

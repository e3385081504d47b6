// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "call_program.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "ordinal_calls.h"
#include "usb/clock.h"

namespace tavox::fuzz {
namespace {

// Turns fuzz input bytes into calls by ordinal and checks what each call leaves behind. ReadCall
// and WriteCall are the two directions of one byte layout: an ordinal byte, a channel byte, then
// the fields that ordinal needs, so a change to one must be made in the other. RunCall expands the
// raw fields into arguments, presets the outputs with marker values, makes the call and checks
// result, text, time and busy flags. The first broken rule ends the process through Broken.
constexpr std::int32_t kUntouched = INT32_MIN + 7;
// Indexed by the low two bits of the channel byte, so four entries must stay: 0x80 gives -1, 0x82
// gives 16.
constexpr std::int32_t kEdgeChannels[] = {-1, 2, 16, INT32_MIN};
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kSearchOp = 0xFF;

[[noreturn]] void Broken(const FuzzCall& call, const char* rule, long long detail) {
    std::fprintf(stderr, "rule broken by ordinal %d on channel byte 0x%02X: %s (%lld)\n",
                 call.ordinal, call.channelByte, rule, detail);
    std::abort();
}

std::int32_t ChannelOf(const FuzzCall& call) {
    if ((call.channelByte & 0x80) != 0)
        return kEdgeChannels[call.channelByte & 3];
    return call.channelByte & 1;
}

std::int32_t CountOf(const FuzzCall& call) {
    // Bit 15 is also the sign bit, so this branch yields -32768 to -1: 0xFFFF becomes -1. The
    // other branch yields 0 to 511.
    if ((call.countWord & 0x8000) != 0)
        return static_cast<std::int16_t>(call.countWord);
    return call.countWord & 0x1FF;
}

// How many bytes a block function may write into or read from `data`.
std::size_t DataSize(int ordinal, std::int32_t count) {
    switch (ordinal) {
        case TAVOX_ORD_DownProgBlockU:
        case TAVOX_ORD_DownProgBlockF:
        case TAVOX_ORD_ReadBackChipU:
        case TAVOX_ORD_ReadBackChipF:
            return 256;
        default:
            // A zero or negative count still gets one byte, so the call receives a pointer to real
            // storage.
            return count > 0 ? static_cast<std::size_t>(count) : 1;
    }
}

using test::Needs;

Needs NeedsOf(const FuzzCall& call) {
    // Ordinals start at 1 and the table at 0.
    return test::ExportedFunctions().at(call.ordinal - 1).needs;
}

}  // namespace

const std::string& ProjectFilePath() {
    // The lambda runs on the first call only, and its stream is closed before the path is handed
    // out. The process id keeps fuzzers running side by side off each other's file.
    static const std::string path = [] {
        const std::string p = "/tmp/tavox_fuzz_" + std::to_string(::getpid()) + "_Board.pack";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 300; ++i)
            out.put(static_cast<char>(i * 31));
        return p;
    }();
    return path;
}

bool ReadCall(InputStream& in, FuzzCall& call) {
    if (in.Empty())
        return false;
    // A search costs a thread per device index: one value of the 256 starts one.
    const std::uint8_t op = in.Byte();
    // The modulo leaves the last ordinal to kSearchOp alone. With 45 ordinals, 0 gives 1, 43 gives
    // 44 and 44 gives 1 again.
    call.ordinal =
        static_cast<std::uint8_t>(op == kSearchOp ? kOrdinals : op % (kOrdinals - 1) + 1);
    call.channelByte = in.Byte();
    // The caller reuses one FuzzCall and the loop below appends, so an old name would otherwise
    // run into the new one.
    call.fileName.clear();
    const Needs needs = NeedsOf(call);
    if (needs == Needs::Data) {
        call.address = in.Word();
        call.countWord = in.Word();
    } else if (call.ordinal == TAVOX_ORD_GetFuses) {
        call.selector = in.Word();
    } else if (needs == Needs::Name) {
        const std::size_t length = in.Byte() % 80;
        for (std::size_t i = 0; i < length; ++i)
            call.fileName.push_back(static_cast<char>(in.Byte()));
    }
    return true;
}

void WriteCall(std::vector<std::uint8_t>& out, const FuzzCall& call) {
    // Ordinal minus one is below the modulus in ReadCall, so it reads back as the same ordinal.
    out.push_back(call.ordinal == kOrdinals ? kSearchOp
                                            : static_cast<std::uint8_t>(call.ordinal - 1));
    out.push_back(call.channelByte);
    auto word = [&out](std::uint16_t w) {
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    const Needs needs = NeedsOf(call);
    if (needs == Needs::Data) {
        word(call.address);
        word(call.countWord);
    } else if (call.ordinal == TAVOX_ORD_GetFuses) {
        word(call.selector);
    } else if (needs == Needs::Name) {
        // ReadCall takes this byte modulo 80, so a name survives the round trip only up to 79
        // characters.
        out.push_back(static_cast<std::uint8_t>(call.fileName.size()));
        out.insert(out.end(), call.fileName.begin(), call.fileName.end());
    }
}

void RunCall(const FuzzCall& call) {
    const std::int32_t channel = ChannelOf(call);
    const std::int32_t count = CountOf(call);
    // The signed cast lets the input reach negative addresses: 0xFFFF becomes -1.
    const std::int32_t address = static_cast<std::int16_t>(call.address);
    // Exactly as large as the function may use, so that AddressSanitizer sees any overrun.
    std::vector<std::uint8_t> data(DataSize(call.ordinal, count), 0x5A);
    std::vector<char> text(TAVOX_TEXT_MAX + kGuard, '\x7e');
    std::int32_t result = kUntouched;
    std::int32_t value = kUntouched;
    const std::string name = call.fileName.empty() ? ProjectFilePath() : call.fileName;

    const auto started = ActiveClock().Now();
    test::CallByOrdinal(call.ordinal, {channel, data.data(), address, count, name.c_str(),
                                       call.selector, &value, &result, text.data()});
    const auto took = std::chrono::duration_cast<Millis>(ActiveClock().Now() - started);

    // The marker is itself negative, so it has to be let through before the range is tested.
    if (result != kUntouched && (result < 0 || result >= TAVOX_RESULT_COUNT))
        Broken(call, "result outside TPrgResult", result);
    if (call.ordinal != TAVOX_ORD_AbortAll) {
        if (std::memchr(text.data(), '\0', TAVOX_TEXT_MAX) == nullptr)
            Broken(call, "text not terminated within TAVOX_TEXT_MAX", 0);
        // The guard bytes behind the text must still hold their fill value.
        for (std::size_t i = TAVOX_TEXT_MAX; i < text.size(); ++i) {
            if (text[i] != '\x7e')
                Broken(call, "text written beyond TAVOX_TEXT_MAX", static_cast<long long>(i));
        }
    }
    if (took > test::CallBound(call.ordinal))
        Broken(call, "call outlasted its time bound (ms)", took.count());
    if (const auto list = CurrentChannels()) {
        for (int i = 0; i < list->ChannelCount(); ++i) {
            if (list->LeaseAt(i)->Busy)
                Broken(call, "busy flag left set on channel", i);
        }
    }
}

}  // namespace tavox::fuzz

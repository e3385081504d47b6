// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The 45 exported functions. Each is a thin entry into the common frame; the operations live in
// the protocol folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/call_frame.h"
#include "api/channel_registry.h"
#include "api/interface_signature.h"
#include "api/tavoxlink.h"
#include "channels/device_change.h"
#include "channels/message_pump.h"
#include "protocol/operations.h"

// Gives C callers their entry points and turns most calls into one operation on a claimed channel.
// An exported function fixes the area, cycle or erase kind, a helper adds what parameter checks
// apply, and RunChannelFunction guards the channel, runs the lambda and copies the message into
// the caller's buffer. ClosePort, GetProgIDs, AbortAll and the two host hooks bypass that frame
// because they claim no channel. Channels are found only once AbortAll has built a list, so a host
// calls it first.
#define TAVOX_EXPORT __attribute__((visibility("default")))

using tavox::RunChannelFunction;
using tavox::TUSBreader;
using tavox::protocol::Area;
using tavox::protocol::Cycle;
using tavox::protocol::Erase;
namespace op = tavox::protocol;

// Here, before the definitions below, only the header's prototypes are in sight: every listed
// function is declared there and keeps the calling convention. A definition whose parameters
// differ from its prototype is then refused by the compiler (one C function, two declarations).
#define TAVOX_CHECK_DECLARED(ordinal, name)                                       \
    static_assert(tavox::kInterfaceFunction<decltype(&::name)>, #name             \
                  " must take 32-bit values and pointers, result and text last, " \
                  "and return nothing");
TAVOXLINK_FUNCTIONS(TAVOX_CHECK_DECLARED)
#undef TAVOX_CHECK_DECLARED
static_assert(tavox::OrdinalsDense(), "the ordinals must run from 1 to TAVOX_ORDINAL_COUNT");

namespace {

constexpr std::int32_t kPage = 256;
constexpr std::int32_t kMaxOverBlock = 32;
// The user row and flash chip block functions pass exactly this count; for the EEPROM ones it is
// the upper limit of the caller's count.
constexpr std::int32_t kChipBlock = 256;

// An overwrite block holds 1 to 32 bytes and stays inside one 256-byte page.
bool OverBlockFits(std::int32_t address, std::int32_t count) {
    if (count < 1 || count > kMaxOverBlock)
        return false;
    // Widened to 64 bits because an address near the top of the 32-bit range plus the count would
    // overflow. Address 250 with 6 bytes ends at 255, still in page 0, and fits; with 7 bytes it
    // ends at 256, in page 1, and is refused.
    const std::int64_t first = address;
    const std::int64_t last = first + count - 1;
    return first / kPage == last / kPage;
}

bool ChipBlockCountOk(std::int32_t count) {
    return count >= 1 && count <= kChipBlock;
}

// There is nothing of the caller's to check here, hence the constant true. The lambda runs only
// when the guard has claimed the channel; otherwise result and text come from the guard and no
// cycle is started.
void Cycle_(std::int32_t channel, Cycle cycle, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [cycle](TUSBreader& ch, auto& r, auto& t) {
        op::StartCycle(ch, cycle, r, t);
    });
}

void Erase_(std::int32_t channel, Erase kind, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [kind](TUSBreader& ch, auto& r, auto& t) {
        op::EraseDevice(ch, kind, r, t);
    });
}

// The constant true means the frame does not judge data, address or count: they reach
// op::UpFileBlock as the caller gave them. DownFile works the same way, unlike the overwrite and
// chip block helpers below.
void UpFile(std::int32_t channel, Area area, std::uint8_t* data, std::int32_t address,
            std::int32_t count, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [=](TUSBreader& ch, auto& r, auto& t) {
        op::UpFileBlock(ch, area, data, address, count, r, t);
    });
}

void DownFile(std::int32_t channel, Area area, const std::uint8_t* data, std::int32_t address,
              std::int32_t count, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [=](TUSBreader& ch, auto& r, auto& t) {
        op::DownFileBlock(ch, area, data, address, count, r, t);
    });
}

void DownOver(std::int32_t channel, Area area, const std::uint8_t* data, std::int32_t address,
              std::int32_t count, std::int32_t* result, char* text) {
    // The check is worked out before the call, but the frame looks at it only after claiming the
    // channel. A bad block on a busy channel therefore reports the channel's state, not ParmErr.
    // The null test and the page test both have to pass before the operation sees the block.
    RunChannelFunction(channel, result, text, data != nullptr && OverBlockFits(address, count),
                       [=](TUSBreader& ch, auto& r, auto& t) {
                           op::DownOverBlock(ch, area, data, address, count, r, t);
                       });
}

// The verdict on the count comes from the exported function, since only the EEPROM variant takes a
// count from its caller; the others pass 256 and true. The address is not examined here.
void DownProg(std::int32_t channel, Area area, const std::uint8_t* data, std::int32_t address,
              std::int32_t count, bool countOk, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, countOk && data != nullptr,
                       [=](TUSBreader& ch, auto& r, auto& t) {
                           op::DownProgBlock(ch, area, data, address, count, r, t);
                       });
}

// For the user row and flash the count is fixed at 256 and the caller cannot ask for less, so its
// buffer has to be sized for a full block.
void ReadBack(std::int32_t channel, Area area, std::uint8_t* data, std::int32_t address,
              std::int32_t count, bool countOk, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, countOk && data != nullptr,
                       [=](TUSBreader& ch, auto& r, auto& t) {
                           op::ReadBackChip(ch, area, data, address, count, r, t);
                       });
}

// The operation is a template argument, so the lambda captures nothing, and a function with a
// different signature is refused at compile time.
template <void (*Operation)(TUSBreader&, std::int32_t&, std::string&)>
void Plain(std::int32_t channel, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true,
                       [](TUSBreader& ch, auto& r, auto& t) { Operation(ch, r, t); });
}

template <void (*Operation)(TUSBreader&, const std::string&, std::int32_t&, std::string&)>
void Named(std::int32_t channel, const char* fileName, std::int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [fileName](TUSBreader& ch, auto& r, auto& t) {
        // The name is copied inside the lambda, within the frame's try block: if memory runs out,
        // the caller gets an internal failure report and no exception crosses the C boundary. A
        // null name arrives as an empty string.
        Operation(ch, tavox::CopyFileName(fileName), r, t);
    });
}

}  // namespace

extern "C" {

// In the block functions from here on, the last letter of the name picks the area: U for the user
// row, E for EEPROM, F for flash.
TAVOX_EXPORT void UpFileBlockU(int32_t channel, uint8_t* data, int32_t address, int32_t count,
                               int32_t* result, char* text) {
    UpFile(channel, Area::UserRow, data, address, count, result, text);
}
TAVOX_EXPORT void UpFileBlockE(int32_t channel, uint8_t* data, int32_t address, int32_t count,
                               int32_t* result, char* text) {
    UpFile(channel, Area::EEprom, data, address, count, result, text);
}
TAVOX_EXPORT void UpFileBlockF(int32_t channel, uint8_t* data, int32_t address, int32_t count,
                               int32_t* result, char* text) {
    UpFile(channel, Area::Flash, data, address, count, result, text);
}
TAVOX_EXPORT void DownFileBlockU(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownFile(channel, Area::UserRow, data, address, count, result, text);
}
TAVOX_EXPORT void DownFileBlockE(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownFile(channel, Area::EEprom, data, address, count, result, text);
}
TAVOX_EXPORT void DownFileBlockF(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownFile(channel, Area::Flash, data, address, count, result, text);
}
TAVOX_EXPORT void DownOverBlockU(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownOver(channel, Area::UserRow, data, address, count, result, text);
}
TAVOX_EXPORT void DownOverBlockE(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownOver(channel, Area::EEprom, data, address, count, result, text);
}
TAVOX_EXPORT void DownOverBlockF(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownOver(channel, Area::Flash, data, address, count, result, text);
}
TAVOX_EXPORT void DownProgBlockU(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t* result, char* text) {
    DownProg(channel, Area::UserRow, data, address, kChipBlock, true, result, text);
}
TAVOX_EXPORT void DownProgBlockE(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t count, int32_t* result, char* text) {
    DownProg(channel, Area::EEprom, data, address, count, ChipBlockCountOk(count), result, text);
}
TAVOX_EXPORT void DownProgBlockF(int32_t channel, const uint8_t* data, int32_t address,
                                 int32_t* result, char* text) {
    DownProg(channel, Area::Flash, data, address, kChipBlock, true, result, text);
}
TAVOX_EXPORT void ReadBackChipU(int32_t channel, uint8_t* data, int32_t address, int32_t* result,
                                char* text) {
    ReadBack(channel, Area::UserRow, data, address, kChipBlock, true, result, text);
}
TAVOX_EXPORT void ReadBackChipE(int32_t channel, uint8_t* data, int32_t address, int32_t count,
                                int32_t* result, char* text) {
    ReadBack(channel, Area::EEprom, data, address, count, ChipBlockCountOk(count), result, text);
}
TAVOX_EXPORT void ReadBackChipF(int32_t channel, uint8_t* data, int32_t address, int32_t* result,
                                char* text) {
    ReadBack(channel, Area::Flash, data, address, kChipBlock, true, result, text);
}

TAVOX_EXPORT void GetProgStatus(int32_t channel, int32_t* result, char* text) {
    // The poll holds the channel only while it reads the status bytes; a call on the same channel
    // from another thread meanwhile gets "Busy".
    RunChannelFunction(channel, result, text, true, [](TUSBreader& ch, auto& r, auto& t) {
        // PollStatus returns nothing, so its outcome is taken from the channel's own fields, and
        // only after the poll; read earlier, they would hold the previous state. The claim is
        // still held while they are copied, so no other call through the guard can change them in
        // between.
        op::PollStatus(ch);
        r = ch.StatusCode;
        t = ch.StatusText;
    });
}

TAVOX_EXPORT void VerifyEEpromOnly(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::VerifyEEpromOnly, result, text);
}
TAVOX_EXPORT void VerifyFlashOnly(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::VerifyFlashOnly, result, text);
}
TAVOX_EXPORT void ProgLockBits(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgLockBits, result, text);
}

// The value pointer may be null; a local then takes the answer, because the operation needs a
// variable to refer to. When the guard refuses the call, the lambda never runs and *value keeps
// its old content, so callers look at the result first. GetTargVolt treats its voltage the same
// way.
TAVOX_EXPORT void GetFuses(int32_t channel, uint32_t selector, int32_t* value, int32_t* result,
                           char* text) {
    RunChannelFunction(channel, result, text, true, [=](TUSBreader& ch, auto& r, auto& t) {
        std::int32_t ignored = 0;
        op::GetFuses(ch, selector, value != nullptr ? *value : ignored, r, t);
    });
}

TAVOX_EXPORT void ProgUsrRow(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgUsrRow, result, text);
}
TAVOX_EXPORT void ProgFuses(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgFuses, result, text);
}
TAVOX_EXPORT void ProgEEprom(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgEEprom, result, text);
}
TAVOX_EXPORT void ProgFlash(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgFlash, result, text);
}
TAVOX_EXPORT void EraseDeviceUsr(int32_t channel, int32_t* result, char* text) {
    Erase_(channel, Erase::DeviceUsr, result, text);
}
TAVOX_EXPORT void EraseDeviceX(int32_t channel, int32_t* result, char* text) {
    Erase_(channel, Erase::DeviceX, result, text);
}
TAVOX_EXPORT void EraseDevice(int32_t channel, int32_t* result, char* text) {
    Erase_(channel, Erase::Device, result, text);
}
TAVOX_EXPORT void VerifyDevice(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::VerifyDevice, result, text);
}
TAVOX_EXPORT void ProgDevice(int32_t channel, int32_t* result, char* text) {
    Cycle_(channel, Cycle::ProgDevice, result, text);
}
TAVOX_EXPORT void CheckDevice(int32_t channel, int32_t* result, char* text) {
    Plain<op::CheckDevice>(channel, result, text);
}

TAVOX_EXPORT void GetTargVolt(int32_t channel, int32_t* voltage, int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true, [=](TUSBreader& ch, auto& r, auto& t) {
        std::int32_t ignored = 0;
        op::GetTargVolt(ch, voltage != nullptr ? *voltage : ignored, r, t);
    });
}

TAVOX_EXPORT void CloseAfile(int32_t channel, int32_t* result, char* text) {
    Plain<op::CloseAfile>(channel, result, text);
}
TAVOX_EXPORT void GetFileState(int32_t channel, int32_t* result, char* text) {
    Plain<op::GetFileState>(channel, result, text);
}
TAVOX_EXPORT void GetProjParams(int32_t channel, const char* fileName, int32_t* result,
                                char* text) {
    Named<op::GetProjParams>(channel, fileName, result, text);
}
TAVOX_EXPORT void OpenAfile(int32_t channel, const char* fileName, int32_t* result, char* text) {
    Named<op::OpenAfile>(channel, fileName, result, text);
}
TAVOX_EXPORT void CheckAfile(int32_t channel, const char* fileName, int32_t* result, char* text) {
    Named<op::CheckAfile>(channel, fileName, result, text);
}

TAVOX_EXPORT void CheckProgrammer(int32_t channel, int32_t* result, char* text) {
    RunChannelFunction(channel, result, text, true,
                       [](TUSBreader& ch, std::int32_t& r, std::string& t) {
                           // Only the card states reach the caller; the operation produces no other
                           // codes.
                           std::int32_t code = r;
                           // The operation writes to a local copy, so a code outside the card
                           // states leaves the caller's result as it was, while the text is passed
                           // on either way. The range test relies on the numbering from MMCmissing
                           // to MMCprogBusy: a new card state outside it would have to be added to
                           // the condition.
                           op::CheckProgrammer(ch, code, t);
                           if (code == MMCok || (code >= MMCmissing && code <= MMCprogBusy))
                               r = code;
                       });
}

TAVOX_EXPORT void GetFileNames(int32_t channel, int32_t* result, char* text) {
    Plain<op::GetFileNames>(channel, result, text);
}
TAVOX_EXPORT void DeleteAfile(int32_t channel, const char* fileName, int32_t* result, char* text) {
    Named<op::DeleteAfile>(channel, fileName, result, text);
}
TAVOX_EXPORT void DownloadFile(int32_t channel, const char* fileName, int32_t* result, char* text) {
    Named<op::DownloadFile>(channel, fileName, result, text);
}
TAVOX_EXPORT void ReleaseTarget(int32_t channel, int32_t* result, char* text) {
    Plain<op::ReleaseTarget>(channel, result, text);
}

// Looks the channel up and reports, without running an operation on it. It takes a lease and not
// the busy claim, so it answers even while another call is working on the channel. A missing list
// and a number out of range both give noProg.
TAVOX_EXPORT void ClosePort(int32_t channel, int32_t* result, char* text) {
    std::int32_t ignored = 0;
    std::int32_t& res = result != nullptr ? *result : ignored;
    try {
        if (tavox::LeaseChannel(channel).lookup != tavox::ChannelLookup::Found) {
            res = noProg;
            tavox::CopyText("illegal port number", text);
            return;
        }
    } catch (...) {
        tavox::ReportInternalFailure(result, text);
        return;
    }
    res = resNone;
    tavox::CopyText("port closed", text);
}

TAVOX_EXPORT void InitChannel(int32_t channel, int32_t* result, char* text) {
    Plain<op::InitChannel>(channel, result, text);
}

// Lists the serial numbers of the channels, one per line, each line ended by CR LF. Channels
// without a serial are left out and not counted: with serials A1, none and B7 the count is 2, and
// B7 stands on the second line though its channel number is 2, counted from 0. The leases keep the
// channels alive if AbortAll runs meanwhile.
TAVOX_EXPORT void GetProgIDs(int32_t* count, char* text) {
    std::int32_t ignored = 0;
    std::int32_t& listed = count != nullptr ? *count : ignored;
    // Zeroed first and set only after the text has been copied, so a failure on the way leaves a
    // count of 0 to go with the empty text.
    listed = 0;
    try {
        std::vector<std::shared_ptr<TUSBreader>> channels;
        // The return value is not needed: without a list the vector stays empty, which gives a
        // count of 0 and an empty text.
        tavox::LeaseAllChannels(channels);
        std::string lines;
        std::int32_t n = 0;
        for (const auto& channel : channels) {
            const std::string serial = channel->SerialText();
            if (serial.empty())
                continue;
            lines += serial;
            lines += "\r\n";
            ++n;
        }
        tavox::CopyText(lines, text);
        listed = n;
    } catch (...) {
        // Out of memory: no list rather than a part of one.
        tavox::CopyText("", text);
    }
}

// Waits for a search running on another thread, but may be called again from the searching
// thread's own message handlers. Until the new list is ready, other threads find no channels;
// calls already under way keep theirs, retired, until they return. Nothing is returned, so the
// host asks GetProgIDs what was found.
TAVOX_EXPORT void AbortAll(void) {
    try {
        tavox::RebuildChannels();
    } catch (...) {
        // A search that failed unexpectedly leaves whatever it had found so far.
    }
}

TAVOX_EXPORT void TavoxLinkSetMessagePump(TavoxMessagePump pump) {
    tavox::SetMessagePump(pump);
}

TAVOX_EXPORT void TavoxLinkSetDeviceChangeHandler(TavoxDeviceChangeHandler handler, void* context) {
    try {
        tavox::SetDeviceChangeHandler(handler, context);
    } catch (...) {
        // No thread could be started for the handler: the host hears nothing, as before.
    }
}

// Indexed by ordinal, with slot 0 left null because ordinals start at 1. The macro drops the
// ordinal and places each address by its position in the list, so the table depends on the
// ordinals being dense, which the OrdinalsDense assertion above checks.
const void* const TavoxLinkOrdinals[TAVOX_ORDINAL_COUNT + 1] = {
    nullptr,
#define TAVOX_ORDINAL_ENTRY(ordinal, name) reinterpret_cast<const void*>(&name),
    TAVOXLINK_FUNCTIONS(TAVOX_ORDINAL_ENTRY)
#undef TAVOX_ORDINAL_ENTRY
};

}  // extern "C"

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The common frame of the exported functions: guard, parameter checks, busy flag, text copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "api/call_frame.h"
#include "channel_fixture.h"

namespace tavox::test {
namespace {

// Every guarded function, called on one channel, so that a table covers all of them.
struct Guarded {
    const char* name;
    // Passes on the three arguments the tests vary; any others are fixed in the row.
    std::function<void(std::int32_t channel, std::int32_t* result, char* text)> call;
};

// The rows stand in ordinal order. ClosePort, GetProgIDs and AbortAll are left out: ClosePort
// answers differently while there is no list, and the other two take no channel. The fixed count
// of 16 at address 0 keeps to the block rules tested below, so that a refusal comes from the
// channel check.
std::vector<Guarded> AllGuarded() {
    // Static because the rows are called after this function has returned; a lambda can also name
    // a static without capturing it.
    static std::uint8_t data[512];
    static std::int32_t value = 0;  // value out-parameter, shared by the table
    // Captured by value in the GetFuses and GetTargVolt rows; it points to a static, so it is
    // still valid when they run.
    std::int32_t* const out = &value;
    return {
        {"UpFileBlockU", [](auto c, auto r, auto t) { UpFileBlockU(c, data, 0, 16, r, t); }},
        {"UpFileBlockE", [](auto c, auto r, auto t) { UpFileBlockE(c, data, 0, 16, r, t); }},
        {"UpFileBlockF", [](auto c, auto r, auto t) { UpFileBlockF(c, data, 0, 16, r, t); }},
        {"DownFileBlockU", [](auto c, auto r, auto t) { DownFileBlockU(c, data, 0, 16, r, t); }},
        {"DownFileBlockE", [](auto c, auto r, auto t) { DownFileBlockE(c, data, 0, 16, r, t); }},
        {"DownFileBlockF", [](auto c, auto r, auto t) { DownFileBlockF(c, data, 0, 16, r, t); }},
        {"DownOverBlockU", [](auto c, auto r, auto t) { DownOverBlockU(c, data, 0, 16, r, t); }},
        {"DownOverBlockE", [](auto c, auto r, auto t) { DownOverBlockE(c, data, 0, 16, r, t); }},
        {"DownOverBlockF", [](auto c, auto r, auto t) { DownOverBlockF(c, data, 0, 16, r, t); }},
        {"DownProgBlockU", [](auto c, auto r, auto t) { DownProgBlockU(c, data, 0, r, t); }},
        {"DownProgBlockE", [](auto c, auto r, auto t) { DownProgBlockE(c, data, 0, 16, r, t); }},
        {"DownProgBlockF", [](auto c, auto r, auto t) { DownProgBlockF(c, data, 0, r, t); }},
        {"ReadBackChipU", [](auto c, auto r, auto t) { ReadBackChipU(c, data, 0, r, t); }},
        {"ReadBackChipE", [](auto c, auto r, auto t) { ReadBackChipE(c, data, 0, 16, r, t); }},
        {"ReadBackChipF", [](auto c, auto r, auto t) { ReadBackChipF(c, data, 0, r, t); }},
        {"GetProgStatus", [](auto c, auto r, auto t) { GetProgStatus(c, r, t); }},
        {"VerifyEEpromOnly", [](auto c, auto r, auto t) { VerifyEEpromOnly(c, r, t); }},
        {"VerifyFlashOnly", [](auto c, auto r, auto t) { VerifyFlashOnly(c, r, t); }},
        {"ProgLockBits", [](auto c, auto r, auto t) { ProgLockBits(c, r, t); }},
        {"GetFuses", [out](auto c, auto r, auto t) { GetFuses(c, 1, out, r, t); }},
        {"ProgUsrRow", [](auto c, auto r, auto t) { ProgUsrRow(c, r, t); }},
        {"ProgFuses", [](auto c, auto r, auto t) { ProgFuses(c, r, t); }},
        {"ProgEEprom", [](auto c, auto r, auto t) { ProgEEprom(c, r, t); }},
        {"ProgFlash", [](auto c, auto r, auto t) { ProgFlash(c, r, t); }},
        {"EraseDeviceUsr", [](auto c, auto r, auto t) { EraseDeviceUsr(c, r, t); }},
        {"EraseDeviceX", [](auto c, auto r, auto t) { EraseDeviceX(c, r, t); }},
        {"EraseDevice", [](auto c, auto r, auto t) { EraseDevice(c, r, t); }},
        {"VerifyDevice", [](auto c, auto r, auto t) { VerifyDevice(c, r, t); }},
        {"ProgDevice", [](auto c, auto r, auto t) { ProgDevice(c, r, t); }},
        {"CheckDevice", [](auto c, auto r, auto t) { CheckDevice(c, r, t); }},
        {"GetTargVolt", [out](auto c, auto r, auto t) { GetTargVolt(c, out, r, t); }},
        {"CloseAfile", [](auto c, auto r, auto t) { CloseAfile(c, r, t); }},
        {"GetFileState", [](auto c, auto r, auto t) { GetFileState(c, r, t); }},
        {"GetProjParams", [](auto c, auto r, auto t) { GetProjParams(c, "A.PACK", r, t); }},
        {"OpenAfile", [](auto c, auto r, auto t) { OpenAfile(c, "A.PACK", r, t); }},
        {"CheckAfile", [](auto c, auto r, auto t) { CheckAfile(c, "A.PACK", r, t); }},
        {"CheckProgrammer", [](auto c, auto r, auto t) { CheckProgrammer(c, r, t); }},
        {"GetFileNames", [](auto c, auto r, auto t) { GetFileNames(c, r, t); }},
        {"DeleteAfile", [](auto c, auto r, auto t) { DeleteAfile(c, "A.PACK", r, t); }},
        {"DownloadFile",
         [](auto c, auto r, auto t) { DownloadFile(c, "/nonexistent.pack", r, t); }},
        {"ReleaseTarget", [](auto c, auto r, auto t) { ReleaseTarget(c, r, t); }},
        {"InitChannel", [](auto c, auto r, auto t) { InitChannel(c, r, t); }},
    };
}

class CallFrame : public ChannelFixture {};

TEST_F(CallFrame, BeforeTheFirstSearchEveryGuardedFunctionAnswersUsbNotConnected) {
    // The guard tells two cases apart: no list at all is answered with progBusy, a list without
    // this number with noProg.
    ASSERT_EQ(CurrentChannels(), nullptr);
    for (const Guarded& g : AllGuarded()) {
        // A value that no expectation here uses, so a result left untouched shows up.
        std::int32_t result = -7;
        TextBuffer text;
        g.call(0, &result, text);
        EXPECT_EQ(result, progBusy) << g.name;
        EXPECT_EQ(text.str(), "USB not connected!!") << g.name;
    }
}

TEST_F(CallFrame, ChannelNumbersOutsideTheListAreIllegal) {
    AddProgrammer();
    Search();
    // One programmer makes 0 the sole valid number. 1 is the first past the end, and the negative
    // ones must be refused before they serve as an index.
    for (const std::int32_t channel : {-1, 1, 16, INT32_MIN}) {
        for (const Guarded& g : AllGuarded()) {
            std::int32_t result = -7;
            TextBuffer text;
            g.call(channel, &result, text);
            EXPECT_EQ(result, noProg) << g.name << " on " << channel;
            EXPECT_EQ(text.str(), "illegal port number") << g.name;
        }
    }
    // One check after the loops covers all the refused calls, since the log is not cleared between
    // them.
    ScriptedProgrammer& p = bus_->At(0);
    EXPECT_TRUE(p.Written().empty()) << "a refused call sends nothing";
}

TEST_F(CallFrame, ABusyChannelRefusesEveryFunctionAndKeepsItsFlag) {
    AddProgrammer();
    Search();
    // Set by hand to stand for a call still running on this channel.
    Channel(0).Busy = true;
    for (const Guarded& g : AllGuarded()) {
        std::int32_t result = -7;
        TextBuffer text;
        g.call(0, &result, text);
        EXPECT_EQ(result, progBusy) << g.name;
        EXPECT_EQ(text.str(), "Busy") << g.name;
        // The flag belongs to the running call. A refusal that cleared it would let the next row
        // through to the programmer.
        EXPECT_TRUE(Channel(0).Busy) << g.name;
    }
    EXPECT_TRUE(bus_->At(0).Written().empty());
}

TEST_F(CallFrame, BlockSizeAndPageRulesAreCheckedBeforeAnythingIsSent) {
    AddProgrammer();
    Search();
    std::uint8_t data[512] = {};
    struct Case {
        const char* what;
        std::function<void(std::int32_t*, char*)> call;
        // False means that the parameter check lets the call pass, not that the call succeeds; the
        // test sets up no answer for it.
        bool refused;
    };
    // DownProgBlockE and ReadBackChipE refuse counts of 0 and 257. A DownOverBlock call is held to
    // 32 bytes and to one 256-byte page: 224 + 32 ends at 256 and passes, 250 + 10 would end at
    // 260 and is refused. INT32_MAX + 2 does not fit in 32 bits, so the page check must not depend
    // on that sum. A block from -10 to -6 stays within one page and passes.
    const Case cases[] = {
        {"DownProgBlockE count 0", [&](auto r, auto t) { DownProgBlockE(0, data, 0, 0, r, t); },
         true},
        {"DownProgBlockE count 257", [&](auto r, auto t) { DownProgBlockE(0, data, 0, 257, r, t); },
         true},
        {"ReadBackChipE count 0", [&](auto r, auto t) { ReadBackChipE(0, data, 0, 0, r, t); },
         true},
        {"ReadBackChipE count 257", [&](auto r, auto t) { ReadBackChipE(0, data, 0, 257, r, t); },
         true},
        {"ReadBackChipE count -1", [&](auto r, auto t) { ReadBackChipE(0, data, 0, -1, r, t); },
         true},
        {"DownOverBlockF 224+32", [&](auto r, auto t) { DownOverBlockF(0, data, 224, 32, r, t); },
         false},
        {"DownOverBlockF 250+10", [&](auto r, auto t) { DownOverBlockF(0, data, 250, 10, r, t); },
         true},
        {"DownOverBlockE count 33", [&](auto r, auto t) { DownOverBlockE(0, data, 0, 33, r, t); },
         true},
        {"DownOverBlockU count 0", [&](auto r, auto t) { DownOverBlockU(0, data, 0, 0, r, t); },
         true},
        {"DownOverBlockF at the end of the address range",
         [&](auto r, auto t) { DownOverBlockF(0, data, INT32_MAX, 2, r, t); }, true},
        {"DownOverBlockF negative page",
         [&](auto r, auto t) { DownOverBlockF(0, data, -10, 5, r, t); }, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that bytes sent by an accepted one are not blamed on the next.
        bus_->At(0).ClearLog();
        std::int32_t result = -7;
        TextBuffer text;
        c.call(&result, text);
        if (c.refused) {
            EXPECT_EQ(result, ParmErr) << c.what;
            EXPECT_EQ(text.str(), "parameter error") << c.what;
            EXPECT_TRUE(bus_->At(0).Written().empty()) << c.what;
        } else {
            EXPECT_NE(text.str(), "parameter error") << c.what;
        }
        // Holds for both outcomes: a refusal must not leave the flag set, and an accepted call
        // must release it.
        EXPECT_FALSE(Channel(0).Busy) << c.what;
    }
}

TEST_F(CallFrame, ClosePortOnlyChecksTheNumber) {
    AddProgrammer();
    std::int32_t result = -7;
    TextBuffer text;
    ClosePort(0, &result, text);
    // Without a list this is noProg, where the guarded functions answer progBusy.
    EXPECT_EQ(result, noProg) << "no list yet";
    EXPECT_EQ(text.str(), "illegal port number");
    Search();
    ClosePort(0, &result, text);
    EXPECT_EQ(result, resNone);
    EXPECT_EQ(text.str(), "port closed");
    // The channel stays open in spite of the reported text, so later calls can go on using it.
    EXPECT_TRUE(Channel(0).IsOpen());
    ClosePort(1, &result, text);
    EXPECT_EQ(result, noProg);
}

TEST_F(CallFrame, GetProgIDsBeforeAnySearchGivesNothing) {
    // 99 and not 0, so that the zero has to come from the call.
    std::int32_t count = 99;
    TextBuffer text;
    GetProgIDs(&count, text);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text.str(), "");
}

TEST_F(CallFrame, GetProgStatusOfANewChannelIsNoProgWithAnEmptyText) {
    AddProgrammer();
    Search();
    // The search leaves an open channel with a status; closing it and emptying the text bring back
    // the state to be tested.
    Channel(0).CloseDevice();
    Channel(0).StatusText.clear();
    std::int32_t result = -7;
    TextBuffer text;
    GetProgStatus(0, &result, text);
    EXPECT_EQ(result, noProg);
    EXPECT_EQ(text.str(), "");
}

TEST_F(CallFrame, AnOperationThatThrowsLeavesNoFlagSetAndReportsAFailure) {
    AddProgrammer();
    Search();
    std::int32_t result = -7;
    TextBuffer text;
    // RunChannelFunction wraps one operation: it sets the busy flag, calls the lambda, clears the
    // flag and hands result and text to the caller. A throw skips the normal end, so the flag must
    // be cleared on that way out as well; left set, it would make the guarded functions answer
    // Busy on this channel from then on.
    RunChannelFunction(0, &result, text, true, [](TUSBreader& ch, std::int32_t&, std::string&) {
        EXPECT_TRUE(ch.Busy);
        throw std::runtime_error("boom");
    });
    EXPECT_FALSE(Channel(0).Busy);
    // The exception is turned into a result and a text and does not reach the caller.
    EXPECT_EQ(result, progTimeOutErr);
    EXPECT_EQ(text.str(), "internal error");
}

TEST_F(CallFrame, AnOperationThatSetsNoResultLeavesTheCallersValue) {
    AddProgrammer();
    Search();
    std::int32_t result = 1234;
    TextBuffer text;
    // The operation touches neither reference. 1234 must survive, so the frame may not put in a
    // default result of its own; the text has no such rule and comes back empty.
    RunChannelFunction(0, &result, text, true, [](TUSBreader&, std::int32_t&, std::string&) {});
    EXPECT_EQ(result, 1234);
    EXPECT_EQ(text.str(), "");
}

TEST(CopyText, LongTextsAreCutAndStillTerminated) {
    // The eight bytes beyond the maximum are filled with 'x' to show a write past the limit.
    std::vector<char> buffer(TAVOX_TEXT_MAX + 8, 'x');
    CopyText(std::string(5000, 'a'), buffer.data());
    // The terminator takes the last of the TAVOX_TEXT_MAX bytes, which leaves one less for
    // characters.
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(TAVOX_TEXT_MAX - 1));
    EXPECT_EQ(buffer[TAVOX_TEXT_MAX], 'x') << "nothing beyond the maximum is written";
    CopyText("", buffer.data());
    EXPECT_EQ(buffer[0], '\0');
    CopyText("abc", nullptr);  // a host without a buffer gets nothing, and no crash
}

TEST(Ordinals, TheTableHoldsEveryFunctionAtItsOrdinal) {
    // These ordinals are checked for their exact function; the others are checked below for being
    // filled and distinct.
    const std::pair<int, const void*> expected[] = {
        {1, reinterpret_cast<const void*>(&UpFileBlockU)},
        {3, reinterpret_cast<const void*>(&UpFileBlockF)},
        {7, reinterpret_cast<const void*>(&DownOverBlockU)},
        {12, reinterpret_cast<const void*>(&DownProgBlockF)},
        {15, reinterpret_cast<const void*>(&ReadBackChipF)},
        {16, reinterpret_cast<const void*>(&GetProgStatus)},
        {20, reinterpret_cast<const void*>(&GetFuses)},
        {29, reinterpret_cast<const void*>(&ProgDevice)},
        {31, reinterpret_cast<const void*>(&GetTargVolt)},
        {34, reinterpret_cast<const void*>(&GetProjParams)},
        {37, reinterpret_cast<const void*>(&CheckProgrammer)},
        {40, reinterpret_cast<const void*>(&DownloadFile)},
        {42, reinterpret_cast<const void*>(&ClosePort)},
        {43, reinterpret_cast<const void*>(&InitChannel)},
        {44, reinterpret_cast<const void*>(&GetProgIDs)},
        {45, reinterpret_cast<const void*>(&AbortAll)},
    };
    // Index 0 stays empty so that an ordinal is its own index; the last valid index is therefore
    // TAVOX_ORDINAL_COUNT.
    EXPECT_EQ(TavoxLinkOrdinals[0], nullptr);
    for (const auto& [ordinal, function] : expected) {
        EXPECT_EQ(TavoxLinkOrdinals[ordinal], function) << "ordinal " << ordinal;
    }
    for (int ordinal = 1; ordinal <= TAVOX_ORDINAL_COUNT; ++ordinal) {
        EXPECT_NE(TavoxLinkOrdinals[ordinal], nullptr) << "ordinal " << ordinal;
        // Compares each pair once. Equal entries would mean that one function sits at two
        // ordinals.
        for (int other = 1; other < ordinal; ++other) {
            EXPECT_NE(TavoxLinkOrdinals[ordinal], TavoxLinkOrdinals[other])
                << ordinal << " " << other;
        }
    }
}

TEST(ResultNames, EveryCodeHasItsName) {
    // The interface's codes, written out here on their own: the enumerator, the value callers
    // compiled against, and the name, so that an entry of the list that moves or renames a code
    // fails here.
    const struct {
        TPrgResult enumerator;
        std::int32_t value;
        const char* name;
    } codes[] = {
        {resNone, 0, "resNone"},
        {resOk, 1, "resOk"},
        {progDone, 2, "progDone"},
        {noProg, 3, "noProg"},
        {progFound, 4, "progFound"},
        {progBusy, 5, "progBusy"},
        {progDefect, 6, "progDefect"},
        {progIdle, 7, "progIdle"},
        {progComErr, 8, "progComErr"},
        {progTimeOutErr, 9, "progTimeOutErr"},
        {PwrDownErr, 10, "PwrDownErr"},
        {PwrSupplyErr, 11, "PwrSupplyErr"},
        {SignatureErr, 12, "SignatureErr"},
        {invPassword, 13, "invPassword"},
        {limitExc, 14, "limitExc"},
        {eraChip, 15, "eraChip"},
        {eraFlash, 16, "eraFlash"},
        {eraEEp, 17, "eraEEp"},
        {eraUsrRow, 18, "eraUsrRow"},
        {ProtectedErr, 19, "ProtectedErr"},
        {NotEmptyErr, 20, "NotEmptyErr"},
        {prgFlash, 21, "prgFlash"},
        {prgEEp, 22, "prgEEp"},
        {prgUsrRow, 23, "prgUsrRow"},
        {verifyFlash, 24, "verifyFlash"},
        {verifyEEp, 25, "verifyEEp"},
        {verifyUsrRow, 26, "verifyUsrRow"},
        {VerifyErr, 27, "VerifyErr"},
        {dwnLoading, 28, "dwnLoading"},
        {ParmErr, 29, "ParmErr"},
        {dwnLoadErrF, 30, "dwnLoadErrF"},
        {dwnLoadErrE, 31, "dwnLoadErrE"},
        {dwnLoadErrU, 32, "dwnLoadErrU"},
        {invFile, 33, "invFile"},
        {invFName, 34, "invFName"},
        {FileExist, 35, "FileExist"},
        {FileNotFound, 36, "FileNotFound"},
        {FileErr, 37, "FileErr"},
        {FileDwnErr, 38, "FileDwnErr"},
        {MMCok, 39, "MMCok"},
        {MMCprotected, 40, "MMCprotected"},
        {MMCnoMedia, 41, "MMCnoMedia"},
        {MMCmissing, 42, "MMCmissing"},
        {MMCinitFailed, 43, "MMCinitFailed"},
        {MMCresetFailed, 44, "MMCresetFailed"},
        {MMCcheckFailed, 45, "MMCcheckFailed"},
        {MMCnoProg, 46, "MMCnoProg"},
        {MMCprogBusy, 47, "MMCprogBusy"},
    };
    ASSERT_EQ(std::size(codes), std::size_t{TAVOX_RESULT_COUNT});
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(codes[i].value, static_cast<std::int32_t>(i)) << "the table runs in order";
        EXPECT_EQ(codes[i].enumerator, codes[i].value) << codes[i].name;
        EXPECT_STREQ(TPrgResultName(codes[i].value), codes[i].name) << codes[i].value;
    }
    for (const std::int32_t outside : {48, -1, 1000, INT32_MIN, INT32_MAX})
        EXPECT_STREQ(TPrgResultName(outside), "?") << outside;
}

}  // namespace
}  // namespace tavox::test

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The C++ companion header: calls with fresh buffers, result kinds, the card-name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tavoxlink.hpp"

namespace {

TEST(CompanionCall, KeepsThePresetWhereTheFunctionReportsNothing) {
    const tavoxlink::Result untouched = tavoxlink::Call([](std::int32_t*, char*) {}, progIdle);
    EXPECT_EQ(untouched.code, progIdle);
    EXPECT_EQ(untouched.text, "");

    const tavoxlink::Result written = tavoxlink::Call([](std::int32_t* result, char* text) {
        *result = VerifyErr;
        std::strcpy(text, "verify error");
    });
    EXPECT_TRUE(written.Is(VerifyErr));
    EXPECT_EQ(written.text, "verify error");
    EXPECT_STREQ(written.Name(), "VerifyErr");
}

TEST(CompanionCall, ATextFillingTheWholeBufferEndsAtItsLimit) {
    const tavoxlink::Result full = tavoxlink::Call([](std::int32_t* result, char* text) {
        *result = resOk;
        std::memset(text, 'x', TAVOX_TEXT_MAX + 1);  // the caller's spare byte, overwritten
    });
    EXPECT_EQ(full.text.size(), static_cast<std::size_t>(TAVOX_TEXT_MAX));
}

TEST(CompanionCall, AValueComesWithItsResult) {
    const tavoxlink::ValueResult volts =
        tavoxlink::CallWithValue([](std::int32_t* value, std::int32_t* result, char* text) {
            *value = 3300;
            *result = resOk;
            std::strcpy(text, "3.30 V");
        });
    EXPECT_EQ(volts.value, 3300);
    EXPECT_EQ(volts.result.text, "3.30 V");
}

TEST(CompanionResult, EachCodeHasTheKindACallerActsOn) {
    struct Case {
        std::int32_t code;
        tavoxlink::Kind kind;
        bool cycleRunning;
    };
    const Case cases[] = {
        {resOk, tavoxlink::Kind::Success, true},  // right after a start: no phase yet
        {progDone, tavoxlink::Kind::Success, false},
        {MMCok, tavoxlink::Kind::Success, false},
        {progBusy, tavoxlink::Kind::Busy, true},
        {MMCprogBusy, tavoxlink::Kind::Busy, false},
        {eraChip, tavoxlink::Kind::Running, true},
        {eraUsrRow, tavoxlink::Kind::Running, true},
        {prgFlash, tavoxlink::Kind::Running, true},
        {verifyUsrRow, tavoxlink::Kind::Running, true},
        {noProg, tavoxlink::Kind::NoAnswer, false},
        {progTimeOutErr, tavoxlink::Kind::NoAnswer, false},
        {ProtectedErr, tavoxlink::Kind::Failure, false},
        {VerifyErr, tavoxlink::Kind::Failure, false},
        {dwnLoading, tavoxlink::Kind::Failure, false},
        {MMCnoMedia, tavoxlink::Kind::Failure, false},
        {resNone, tavoxlink::Kind::Failure, false},
        {99, tavoxlink::Kind::Failure, false},
        {-1, tavoxlink::Kind::Failure, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavoxlink::KindOf(c.code), c.kind) << c.code;
        EXPECT_EQ(tavoxlink::CycleRunning(c.code), c.cycleRunning) << c.code;
    }
}

TEST(CompanionResult, AMessageNamesACodeThatCameWithoutText) {
    EXPECT_EQ(tavoxlink::Message({VerifyErr, ""}), "VerifyErr (27)");
    EXPECT_EQ(tavoxlink::Message({VerifyErr, "verify error"}), "verify error");
    EXPECT_EQ(tavoxlink::Message({77, ""}), "? (77)");
}

TEST(CompanionCardName, FollowsTheProgrammersNamingRule) {
    struct Case {
        const char* path;
        const char* card;
    };
    const Case cases[] = {
        {"/work/My Board.pack", "MyBoard.PACK"},
        {"Controller Board V2.enu", "Controll.ENU"},
        {"a.b.pac", "a.PAC"},
        {"short.pkz", "short.PKZ"},
        {"C:\\line\\Line Board.pack", "LineBoar.PACK"},
        {"C:Board.pack", "Board.PACK"},
        {"noextension", "noextens"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tavoxlink::CardName(c.path), c.card) << c.path;
    EXPECT_TRUE(tavoxlink::IsProjectExtension(tavoxlink::ProjectExtension("x.Pack")));
    EXPECT_FALSE(tavoxlink::IsProjectExtension(tavoxlink::ProjectExtension("x.hex")));
}

TEST(CompanionBlocks, AreasCarryTheLettersOfTheirFunctions) {
    static_assert(tavoxlink::AreaLetter(tavoxlink::MemoryArea::Flash) == 'F');
    static_assert(tavoxlink::AreaLetter(tavoxlink::MemoryArea::EEprom) == 'E');
    static_assert(tavoxlink::AreaLetter(tavoxlink::MemoryArea::UserRow) == 'U');
    SUCCEED();
}

}  // namespace

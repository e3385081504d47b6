// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The project files on the memory card: list, check, open, state, close, delete.
#include <gtest/gtest.h>

#include "card_ops_fixture.h"

namespace tavox::test::cardops {
namespace {

using CardFiles = OneChannel;

// Flattens the groups in the order given, so the result can be compared with Sent(), which is one
// flat list of payloads.
std::vector<Bytes> Packets(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> all;
    for (const auto& part : parts)
        all = Join(all, part);
    return all;
}

// The line end follows each name, the last and the empty ones too. An empty slot therefore still
// shows up as a bare CR LF, and fifteen slots always make fifteen line ends.
std::string Lines(std::initializer_list<std::string> names) {
    std::string text;
    for (const std::string& name : names)
        text += name + "\r\n";
    return text;
}

// ---------------------------------------------------------------- GetFileNames

// The packets of a listing: card check, list command, the pattern "*.*".
std::vector<Bytes> ListingPackets() {
    // Makes four packets: {2,'C'}, {2,'l'}, {4,0} and {3,'*','.','*'}. That is why the scripts
    // below plan the card answer for write 1 and the names for write 4.
    return Packets({{{2, 'C'}, {2, 'l'}}, ShortStringPackets("*.*")});
}

// Fifteen slots, each name followed by the programmer's separator byte, the last by the end byte.
std::vector<Bytes> NameAnswers(const std::vector<Bytes>& names) {
    // Every name turns into two packets, the name itself and a lone ACK, so fifteen names queue
    // thirty packets behind a single write.
    std::vector<Bytes> answers;
    for (const Bytes& name : names) {
        answers.push_back(name);
        answers.push_back({ACK});
    }
    return answers;
}

// Covers what can go wrong inside a name packet: blanks and control characters at the ends, no
// characters, exactly the longest name, and length bytes that don't fit the packet or the limit.
TEST_F(CardFiles, GetFileNamesListsFifteenTrimmedNamesWithTheirPauses) {
    std::vector<Bytes> names = {
        NamePacket("BOARD1.PACK"),
        NamePacket("  SPACED.PAC  "),
        NamePacket("\t\x01"
                   "CTRL.ENU\r\n"),
        NamePacket(""),
        NamePacket(std::string(64, 'L')),
        {200, 'S', 'H', 'O', 'R', 'T'},  // claims more than the packet holds
        {70, 'A'},                       // claims more than a name may have
    };
    // Unlike {70,'A'}, this packet really holds the seventy characters it claims, so the limit of
    // 64 has to cut it and not the end of the packet.
    Bytes seventy{70};
    seventy.insert(seventy.end(), 70, 'M');
    names.push_back(seventy);
    // Eight names are set by now, so seven empty ones fill the list up to fifteen and no slot runs
    // into a time-out that would spoil the timing check.
    while (names.size() < 15)
        names.push_back(NamePacket(""));
    Script(Device(), {{1, Each({4})}, {4, NameAnswers(names)}});

    const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });

    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text, Lines({"BOARD1.PACK", "SPACED.PAC", "CTRL.ENU", "", std::string(64, 'L'),
                               "SHORT", "A", std::string(64, 'M'), "", "", "", "", "", "", ""}));
    EXPECT_EQ(Sent(), ListingPackets());
    // The card check takes 500 ms before the list command goes out, and 10 ms more pass before the
    // two pattern packets, which leave together.
    EXPECT_EQ(SentAt(), (std::vector<std::int64_t>{0, 500, 510, 510}));
    // Comes to 2060 ms: 500 after the card check, 10 before the pattern, 50 after it and a pause
    // of 100 for each of the fifteen slots.
    EXPECT_EQ(out.took, Millis{500 + 10 + 50 + 15 * 100});
    EXPECT_EQ(Ch().StatusCode, resOk);
}

// A silent card fails like a wrong answer but later: the 500 ms pause plus the 2000 ms reply
// time-out give 2500 ms.
TEST_F(CardFiles, GetFileNamesAcceptsOnlyCardAnswersFourAndFF) {
    struct Case {
        std::vector<Bytes> answer;
        bool passes;
        Millis took;  // until the card check decides
    };
    const Case cases[] = {
        {Each({4}), true, Millis{500}},    {Each({0xFF}), true, Millis{500}},
        {Each({0}), false, Millis{500}},   {Each({1}), false, Millis{500}},
        {Each({ACK}), false, Millis{500}}, {Each({NAK}), false, Millis{500}},
        {{}, false, Millis{2500}},
    };
    for (const Case& c : cases) {
        // The trace shows the answer byte. The empty row has no first packet to index, so it shows
        // as -1.
        SCOPED_TRACE(c.answer.empty() ? -1 : int{c.answer[0][0]});
        // A failed round leaves FileErr in the status, so each round is put back to a found
        // programmer first.
        Ch().StatusCode = progFound;
        // The names are planned for the failing rows as well. A failure can then come only from
        // the card answer, not from a listing that had nothing to read.
        Script(Device(),
               {{1, c.answer}, {4, NameAnswers(std::vector<Bytes>(15, NamePacket("X")))}});
        const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });
        if (c.passes) {
            EXPECT_EQ(out.result, resOk);
            EXPECT_EQ(Ch().StatusCode, resOk);
            EXPECT_EQ(Sent().size(), 4u);
        } else {
            EXPECT_EQ(out.result, FileErr);
            EXPECT_EQ(out.text, "MMC check failed");
            EXPECT_EQ(Ch().StatusCode, FileErr);
            // After a bad card answer the library must stop at once: the list command and the
            // pattern are never written.
            EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({2, 'C'})});
            EXPECT_EQ(out.took, c.took);
        }
    }
}

TEST_F(CardFiles, GetFileNamesTriesTenTimesPerSlotAndStillGivesFifteenLines) {
    // Three names come; the twelve slots after them wait ten times 100 ms + 2000 ms each, and
    // every separator read after them its reply time-out.
    Script(Device(),
           {{1, Each({4})},
            {4, NameAnswers({NamePacket("A.PACK"), NamePacket("B.PACK"), NamePacket("C.PACK")})}});
    // The missing names are no error for the caller: the result stays resOk and the empty slots
    // appear as empty lines.
    const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text, Lines({"A.PACK", "B.PACK", "C.PACK", "", "", "", "", "", "", "", "", "", "",
                               "", ""}));
    const std::int64_t missingSlots = 12;
    // Adds up to 276860 ms: 560 before the first slot, 300 for the three names, 252000 for the
    // empty tries and 24000 for the separator reads.
    EXPECT_EQ(out.took.count(), 560 + 3 * 100 + missingSlots * 10 * 2100 + missingSlots * 2000);
}

TEST_F(CardFiles, GetFileNamesOfAProgrammerPulledDuringTheListEndsAtOnceWithTheSlotsThatCame) {
    // Three names come, then the programmer is pulled: the list is the one a silent programmer
    // gives, without its tries for the twelve slots that cannot come any more.
    Script(Device(),
           {{1, Each({4})},
            {4, NameAnswers({NamePacket("A.PACK"), NamePacket("B.PACK"), NamePacket("C.PACK")})}});
    clock_->Schedule(Millis{900}, [this] { Device().Unplug(); });
    const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text, Lines({"A.PACK", "B.PACK", "C.PACK", "", "", "", "", "", "", "", "", "", "",
                               "", ""}));
    EXPECT_LE(out.took, Millis{1000});
    EXPECT_FALSE(Ch().Busy);
}

TEST_F(CardFiles, GetFileNamesTakesANameThatComesOnTheThirdTry) {
    // Two tries of 100 + 2000 ms pass empty; the name lands during the third try's pause.
    Script(Device(),
           {{1, Each({4})},
            {4, NameAnswers(std::vector<Bytes>(15, NamePacket("LATE.PAC"))), Millis{4300}}});
    const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    EXPECT_EQ(out.text.substr(0, 10), "LATE.PAC\r\n");
    // Comes to 6260 ms. Counted from the fourth write, the third try starts at 50 + 2 * 2100 =
    // 4250 and pauses until 4350, so the name due at 4300 is waiting when the read begins. That
    // slot costs three pauses and two time-outs, the other fourteen one pause each.
    EXPECT_EQ(out.took.count(), 560 + 3 * 100 + 2 * 2000 + 14 * 100);
}

// A status of 0 stays 0 here. CloseAfile and GetFileState differ: they turn it into noProg, as the
// guarded test further down shows.
TEST_F(CardFiles, GetFileNamesIsRefusedWithoutAProgrammerAndKeepsTheStatus) {
    for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{noProg}}) {
        Ch().StatusCode = status;
        Script(Device(), {});
        const Outcome out = Call([](auto r, auto t) { GetFileNames(0, r, t); });
        EXPECT_EQ(out.result, noProg);
        EXPECT_EQ(out.text, "Tavo not found");
        EXPECT_EQ(Ch().StatusCode, status);
        EXPECT_TRUE(Sent().empty());
    }
}

// ---------------------------------------------------------------- CheckAfile

TEST_F(CardFiles, CheckAfileSendsTheTrimmedNameBetweenPausesAndReadsTwoAnswers) {
    struct Case {
        const char* what;
        std::vector<Bytes> answers;
        std::int32_t result;
        const char* text;
        Millis took;
    };
    // The times follow from three pauses of 50 ms: after the command, after the name and between
    // the two answers. A NAK as first answer ends the call at 100, two answers end it at 150, and
    // a missing second one at 150 + 2000. In the last row 0x33 has no meaning, so the preset -7
    // and an empty text remain.
    const Case cases[] = {
        {"accepted", Each({ACK, ACK}), resOk, "File check ok", Millis{150}},
        {"first answer any byte but NAK", Each({0x00, ACK}), resOk, "File check ok", Millis{150}},
        {"check fails", Each({ACK, NAK}), invFile, "File check failed", Millis{150}},
        {"second answer missing", Each({ACK}), invFile, "File check failed", Millis{2150}},
        {"first answer NAK", Each({NAK, ACK}), FileExist, "MMC File Exist", Millis{100}},
        {"no answer", {}, FileExist, "MMC File Exist", Millis{2100}},
        {"second answer undecoded", Each({ACK, 0x33}), -7, "", Millis{150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ch().StatusCode = noProg;  // no guard
        // Write 3 is the body of the name, after the command and the length word, so the answers
        // are not sent before the whole name is out.
        Script(Device(), {{3, c.answers}});
        const Outcome out = Call([](auto r, auto t) { CheckAfile(0, " \tA.PACK \r\n", r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.took, c.took);
        // The name goes out as {7,0} and {6,'A.PACK'}: the lengths are taken after trimming, not
        // from the caller's text.
        EXPECT_EQ(Sent(), Packets({{{2, 'c'}}, ShortStringPackets("A.PACK")}));
        EXPECT_EQ(SentAt(), (std::vector<std::int64_t>{0, 50, 50}));
    }
}

// ---------------------------------------------------------------- OpenAfile

TEST_F(CardFiles, OpenAfileDecidesOnTheFirstRefusalOrTheConditionByte) {
    struct Case {
        std::vector<Bytes> answers;
        std::int32_t result;
        const char* text;
    };
    const Case cases[] = {
        {Each({NAK}), FileNotFound, "file not found"},
        {{}, FileNotFound, "file not found"},
        {Each({ACK, NAK}), invFile, "invalide file"},
        {Each({ACK, ACK, NAK}), invFile, "invalide file"},
        {Each({ACK, ACK, ACK, 1}), PwrDownErr, "device power down"},
        {Each({ACK, ACK, ACK, 3}), SignatureErr, "wrong device ID"},
        {Each({ACK, ACK, ACK, 4}), ProtectedErr, "device protected"},
        {Each({ACK, ACK, ACK, 7}), progTimeOutErr, "communication error"},
        {Each({ACK, ACK, ACK, 8}), progTimeOutErr, "communication error"},
        {Each({ACK, ACK, ACK, 5}), resOk, "file open"},
        {Each({ACK, ACK, ACK, 0}), resOk, "file open"},
        {Each({0, 1, 2, ACK}), resOk, "file open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answers));
        Ch().StatusCode = noProg;  // no guard
        Script(Device(), {{4, c.answers}});
        const Outcome out = Call([](auto r, auto t) { OpenAfile(0, " X.PACK ", r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        // The name goes as it is, untrimmed.
        EXPECT_EQ(Sent(), Packets({{{2, 'Q'}, {'O'}}, ShortStringPackets(" X.PACK ")}));
        // The two command packets leave together, and the name follows after a pause of 20 ms.
        EXPECT_EQ(SentAt(), (std::vector<std::int64_t>{0, 0, 20, 20}));
    }
}

// The cut happens before the lengths are written: seventy characters give the length word {65,0}
// and a body that starts with 64.
TEST_F(CardFiles, OpenAfileSendsAtMostSixtyFourCharactersOfTheName) {
    const std::string name(70, 'N');
    Script(Device(), {{4, Each({NAK})}});
    Call([&](auto r, auto t) { OpenAfile(0, name.c_str(), r, t); });
    EXPECT_EQ(Sent(), Packets({{{2, 'Q'}, {'O'}}, ShortStringPackets(name.substr(0, 64))}));
}

// ---------------------------------------------------------------- GetFileState

TEST_F(CardFiles, GetFileStateTellsAClosedCardFromTheOpenFilesName) {
    const std::vector<Bytes> stateQuery{{2, 'Q'}, {'s'}};
    // A closed card is expected to see just the two packets of the state query. All four appear
    // only once a file is reported open.
    const std::vector<Bytes> nameQuery = Packets({stateQuery, {{2, 'Q'}, {'N'}}});
    struct Case {
        const char* what;
        std::vector<Step> script;
        std::int32_t result;
        std::string text;
        std::vector<Bytes> sent;
        Millis took;
    };
    // The second byte is read even when the first one refuses: {NAK, 0} costs no time, but a lone
    // 0x33 costs a full time-out of 2000 ms. A missing name packet takes as long, yet stays resOk
    // with an empty text.
    const Case cases[] = {
        {"no file open", {{2, Each({NAK})}}, invFName, "file closed", stateQuery, Millis{0}},
        {"no answer", {}, invFName, "file closed", stateQuery, Millis{2000}},
        {"open file",
         {{2, Each({ACK})}, {4, {{ACK}, {0}, NamePacket("A.PACK")}}},
         resOk,
         "A.PACK",
         nameQuery,
         Millis{0}},
        {"any state byte but NAK",
         {{2, Each({0})}, {4, {{ACK}, {0}, NamePacket("A.PACK")}}},
         resOk,
         "A.PACK",
         nameQuery,
         Millis{0}},
        {"name untrimmed",
         {{2, Each({ACK})}, {4, {{ACK}, {0}, NamePacket(" B.PAC ")}}},
         resOk,
         " B.PAC ",
         nameQuery,
         Millis{0}},
        {"name refused",
         {{2, Each({ACK})}, {4, Each({NAK, 0})}},
         FileNotFound,
         "",
         nameQuery,
         Millis{0}},
        {"name refused, nothing after",
         {{2, Each({ACK})}, {4, Each({0x33})}},
         FileNotFound,
         "",
         nameQuery,
         Millis{2000}},
        {"name packet missing",
         {{2, Each({ACK})}, {4, Each({ACK, 0})}},
         resOk,
         "",
         nameQuery,
         Millis{2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(Device(), c.script);
        const Outcome out = Call([](auto r, auto t) { GetFileState(0, r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(out.took, c.took);
    }
}

TEST_F(CardFiles, GetFileStateNameIsCutToSixtyFourCharacters) {
    // The length byte claims 255, the packet holds 100 characters and a name may have 64. The
    // smallest of the three must win.
    Bytes name{255};
    name.insert(name.end(), 100, 'Z');
    Script(Device(), {{2, Each({ACK})}, {4, {{ACK}, {0}, name}}});
    const Outcome out = Call([](auto r, auto t) { GetFileState(0, r, t); });
    EXPECT_EQ(out.text, std::string(64, 'Z'));
}

// ---------------------------------------------------------------- CloseAfile

TEST_F(CardFiles, CloseAfileTakesAnyByteWithinFiveReads) {
    struct Case {
        const char* what;
        std::vector<Bytes> answer;
        Millis delay;
        std::int32_t result;
        const char* text;
        Millis took;
    };
    const Case cases[] = {
        {"ACK", Each({ACK}), Millis{0}, resOk, "file closed", Millis{0}},
        {"NAK is a byte too", Each({NAK}), Millis{0}, resOk, "file closed", Millis{0}},
        {"zero", Each({0}), Millis{0}, resOk, "file closed", Millis{0}},
        {"on the fifth read", Each({0}), Millis{9500}, resOk, "file closed", Millis{9500}},
        {"never", {}, Millis{0}, progTimeOutErr, "communication error", Millis{10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier card error doesn't block the close, and the status is resOk afterwards even
        // when no answer came.
        Ch().StatusCode = MMCnoMedia;
        Ch().CycleKind = kProgramming;
        Script(Device(), {{2, c.answer, c.delay}});
        const Outcome out = Call([](auto r, auto t) { CloseAfile(0, r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.took, c.took);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{{2, 'Q'}, {'C'}}));
        EXPECT_EQ(Ch().StatusCode, resOk);
        // The running cycle is forgotten only when the close was answered. After a time-out the
        // kind must stay, as the file may still be open.
        EXPECT_EQ(Ch().CycleKind, c.result == resOk ? kNoCycle : kProgramming);
    }
}

// The byte is due 500 ms after the fifth read has ended, so it must not rescue the call.
TEST_F(CardFiles, CloseAfileGivesUpAfterFiveReadsEvenIfTheByteComesLater) {
    Script(Device(), {{2, Each({ACK}), Millis{10500}}});
    const Outcome out = Call([](auto r, auto t) { CloseAfile(0, r, t); });
    EXPECT_EQ(out.result, progTimeOutErr);
    EXPECT_EQ(out.took, Millis{10000});
}

TEST_F(CardFiles, GuardedFileOperationsRefuseAMissingProgrammerAndMarkIt) {
    const std::function<void(std::int32_t*, char*)> calls[] = {
        [](auto r, auto t) { CloseAfile(0, r, t); },
        [](auto r, auto t) { GetFileState(0, r, t); },
    };
    for (const auto& call : calls) {
        for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{noProg}}) {
            Ch().StatusCode = status;
            Script(Device(), {});
            const Outcome out = Call(call);
            EXPECT_EQ(out.result, noProg);
            EXPECT_EQ(out.text, "Tavo not found");
            // A status of 0 is raised to noProg, which sets these two apart from GetFileNames.
            EXPECT_EQ(Ch().StatusCode, noProg);
            EXPECT_TRUE(Sent().empty());
        }
    }
}

// ---------------------------------------------------------------- DeleteAfile

TEST_F(CardFiles, DeleteAfileSucceedsOnlyOnAck) {
    struct Case {
        std::vector<Bytes> answer;
        std::int32_t result;
        const char* text;
        Millis took;
    };
    const Case cases[] = {
        {Each({ACK}), resOk, "File deleted", Millis{0}},
        {Each({NAK}), FileErr, "delete failed", Millis{0}},
        {Each({0}), FileErr, "delete failed", Millis{0}},
        {{}, FileErr, "delete failed", Millis{2000}},
    };
    for (const Case& c : cases) {
        Ch().StatusCode = noProg;  // no guard
        Script(Device(), {{3, c.answer}});
        const Outcome out = Call([](auto r, auto t) { DeleteAfile(0, " OLD.PAC", r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.took, c.took);
        // The leading blank is part of what is sent: this name is not trimmed, unlike the one for
        // CheckAfile.
        EXPECT_EQ(Sent(), Packets({{{2, 'e'}}, ShortStringPackets(" OLD.PAC")}));
    }
}

// ---------------------------------------------------------------- hostile programmer

TEST_F(CardFiles, HostileAnswersKeepEveryFileOperationInBoundsAndInTime) {
    struct Op {
        const char* name;
        std::function<void(std::int32_t*, char*)> call;
        Millis bound;  // the longest the operation may take
    };
    // Each bound is the sum of the pauses and of every read at its time-out. CheckAfile has three
    // pauses of 50 and two reads, 4150. OpenAfile has one pause of 20 and four reads, 8020.
    // GetFileState has four reads, CloseAfile five and DeleteAfile one.
    const Op ops[] = {
        {"GetFileNames", [](auto r, auto t) { GetFileNames(0, r, t); },
         Millis{2500 + 60 + 15 * 10 * 2100 + 15 * 2000}},
        {"CheckAfile", [](auto r, auto t) { CheckAfile(0, "A.PACK", r, t); }, Millis{4150}},
        {"OpenAfile", [](auto r, auto t) { OpenAfile(0, "A.PACK", r, t); }, Millis{8020}},
        {"GetFileState", [](auto r, auto t) { GetFileState(0, r, t); }, Millis{8000}},
        {"CloseAfile", [](auto r, auto t) { CloseAfile(0, r, t); }, Millis{10000}},
        {"DeleteAfile", [](auto r, auto t) { DeleteAfile(0, "A.PACK", r, t); }, Millis{2000}},
    };
    for (const Op& op : ops) {
        for (const std::size_t size : kHostileSizes) {
            for (const std::uint8_t fill : kHostileFills) {
                // A single packet per write leaves later reads waiting, while forty leave plenty
                // queued, so both the time-out paths and the flooded ones are run.
                for (const std::size_t count : {std::size_t{1}, std::size_t{40}}) {
                    SCOPED_TRACE(testing::Message() << op.name << ": " << count << " x " << size
                                                    << " bytes of " << int{fill});
                    Ch().StatusCode = progFound;
                    Hostile(Device(), size, fill, count);
                    const Outcome out = Call(op.call);
                    EXPECT_LE(out.took, op.bound);
                    // An operation that shortens or lengthens the reply time-out must put it back,
                    // or the next call would wait for the wrong time.
                    EXPECT_EQ(Ch().ReplyTimeout, kDefaultReplyTimeout);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavox::test::cardops

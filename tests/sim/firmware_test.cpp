// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The programmer's side of identification, card and file commands, packet by packet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/project.h"
#include "sim_fixture.h"

namespace tavox::sim::test {
namespace {

using Identification = SimFixture;

// The record is read by fixed offsets: a length byte and the product name at the front, the serial
// number at 27 and the lost-firmware flag at 39. Offset 39 is the last byte of the 40-byte short
// record, so the same checks fit both sizes.
TEST_F(Identification, RecordCarriesNameSerialAndFirmwareFlag) {
    struct Case {
        const char* programmer;
        std::size_t size;
        std::string product;
        std::uint32_t serial;
        std::uint8_t firmwareLost;
    };
    // A serial given as text is read as hex digits. The cases that give none expect the default
    // 0x5A170001.
    const Case cases[] = {
        {R"({"serial":"1234ABCD"})", 41, "Tavox Prog", 0x1234ABCD, 0},
        {R"({"serial":0,"product":"Tavox P/R"})", 41, "Tavox P/R", 0, 0},
        {R"({"firmware":"lost","product":"Other Prog"})", 41, "Other Prog", 0x5A170001, 1},
        {R"({"faults":{"short_ident":true}})", 40, "Tavox Prog", 0x5A170001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programmer);
        host_.reset();
        Start(c.programmer);
        Host().SendCommand(0, 'I');
        const std::optional<Bytes> record = Host().Receive();
        ASSERT_TRUE(record);
        // This has to stop the test on failure, because the lines below index the record up to
        // byte 39.
        ASSERT_EQ(record->size(), c.size);
        EXPECT_EQ(std::string(record->begin() + 1, record->begin() + 1 + (*record)[0]), c.product);
        EXPECT_EQ(Get32(*record, 27), c.serial);
        EXPECT_EQ((*record)[39], c.firmwareLost);
        EXPECT_TRUE(Host().headersOk);
    }
}

// The flag in the identification record is how a host learns of this state; the two card commands
// sent here get a bare NAK, with no reason given.
TEST_F(Identification, FirmwareLostRefusesEverythingButIdentification) {
    Start(R"({"firmware":"lost"})");
    Host().SendCommand(2, 'G');
    EXPECT_EQ(Host().ReceiveByte(), NAK);
    Host().SendCommand(2, 'C');
    EXPECT_EQ(Host().ReceiveByte(), NAK);
}

using Card = SimFixture;

// The two commands use different scales: 4 is the good result of 'C' but means a failed check for
// 'G', and a card whose check failed gives 0 to 'C'. The codes 1 to 3 mean the same to both.
TEST_F(Card, StateAndCheckAnswerPerCardState) {
    struct Case {
        const char* state;
        std::uint8_t stateAnswer;  // (2, 'G')
        std::uint8_t checkAnswer;  // (2, 'C'): 4 when the card passed
    };
    const Case cases[] = {
        {"ready", ACK, 4},      {"missing", 1, 1},      {"init_failed", 2, 2},
        {"reset_failed", 3, 3}, {"check_failed", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        host_.reset();
        Start(std::string(R"({"card":{"state":")") + c.state + R"("}})");
        Host().SendCommand(2, 'G');
        EXPECT_EQ(Host().ReceiveByte(), c.stateAnswer);
        Host().SendCommand(2, 'C');
        EXPECT_EQ(Host().ReceiveByte(), c.checkAnswer);
    }
}

// The list has a fixed length, so a host reads fifteen pairs however few files there are. An
// unused slot is a name packet holding just a zero length byte, which becomes an empty string
// here.
TEST_F(Card, ListSendsFifteenNamesEachFollowedByOneByte) {
    Start();
    Host().SendCommand(2, 'l');
    Host().SendName("*.*");
    std::vector<std::string> names;
    for (int slot = 0; slot < 15; ++slot) {
        const std::optional<Bytes> name = Host().Receive();
        ASSERT_TRUE(name);
        ASSERT_EQ(name->size(), 1u + (*name)[0]);
        names.emplace_back(name->begin() + 1, name->end());
        // This tests that a byte arrived, not its value, so a zero passes. Reading it also lines
        // up the next Receive() with a name packet.
        EXPECT_TRUE(Host().ReceiveByte());
    }
    EXPECT_EQ(Host().Queued(), 0u);
    EXPECT_EQ(names[0], "Demo328P.PACK");
    EXPECT_EQ(names[1], "DemoX128.PACK");
    EXPECT_EQ(names[2], "DemoSecu.ENU");
    for (int slot = 3; slot < 15; ++slot)
        EXPECT_EQ(names[slot], "");
}

TEST_F(Card, ListOfAMissingCardHasOnlyEmptySlots) {
    Start(R"({"card":{"state":"missing"}})");
    Host().SendCommand(2, 'l');
    Host().SendName("*.*");
    for (int slot = 0; slot < 15; ++slot) {
        EXPECT_EQ(Host().Receive(), (Bytes{0}));
        // The byte after an empty name is sent as well and must be taken off the queue, or the
        // next slot would read it as its name packet.
        Host().ReceiveByte();
    }
}

TEST_F(Card, CheckTellsMissingCorruptAndGoodFilesApart) {
    const std::string junk = testing::TempDir() + "/Junk.PACK";
    {
        // The inner block closes the stream, so the text is written out before Start() puts the
        // file on the card.
        std::ofstream out(junk, std::ios::binary);
        out << "not a project at all";
    }
    Start(R"({"card":{"files":[")" + junk + R"("]}})");
    struct Case {
        const char* name;
        Bytes answers;
    };
    // The first answer says whether the name is on the card, the second whether the contents are a
    // project. A missing file ends after the first, and the Queued() check below proves that no
    // second answer follows.
    const Case cases[] = {
        {"demo328p.pack", {ACK, ACK}},  // names are compared without regard to case
        {"Nothing.PACK", {NAK}},
        {"Junk.PACK", {ACK, NAK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host().SendCommand(2, 'c');
        Host().SendName(c.name);
        EXPECT_EQ(Answers(c.answers.size()), c.answers);
        EXPECT_EQ(Host().Queued(), 0u);
    }
}

TEST_F(Card, DeleteRemovesAFileButNotTheOpenOne) {
    Start();
    Open("DemoX128.PACK");
    Host().SendCommand(2, 'e');
    Host().SendName("DemoX128.PACK");
    EXPECT_EQ(Host().ReceiveByte(), NAK);
    Host().SendCommand(2, 'e');
    Host().SendName("Demo328P.PACK");
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    Host().SendCommand(2, 'e');
    Host().SendName("Demo328P.PACK");
    EXPECT_EQ(Host().ReceiveByte(), NAK);
}

using Files = SimFixture;

TEST_F(Files, OpenAnswersFourTimesWithTheTargetConditionLast) {
    struct Case {
        const char* programmer;
        const char* name;
        Bytes answers;
    };
    // The last answer uses the codes a cycle start gives: 1 no supply, 3 wrong signature, 4
    // protected, 5 not empty. A bad target still lets the first three answers be ACK. A project
    // that does not fit is refused at the third instead, as 7822 bytes of Flash do against a chip
    // of 1024.
    const Case cases[] = {
        {"{}", "Demo328P.PACK", {ACK, ACK, ACK, 0}},
        {"{}", "Missing.PACK", {NAK}},
        {R"({"target":{"state":"programmed"}})", "Demo328P.PACK", {ACK, ACK, ACK, 5}},
        {R"({"faults":{"no_supply":true}})", "Demo328P.PACK", {ACK, ACK, ACK, 1}},
        {R"({"faults":{"wrong_signature":true}})", "Demo328P.PACK", {ACK, ACK, ACK, 3}},
        {R"({"target":{"signature":"1E950F"}})", "DemoX128.PACK", {ACK, ACK, ACK, 3}},
        {R"({"faults":{"protected":true}})", "Demo328P.PACK", {ACK, ACK, ACK, 4}},
        {R"({"target":{"flash_size":1024}})", "Demo328P.PACK", {ACK, ACK, NAK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.programmer) + " " + c.name);
        host_.reset();
        Start(c.programmer);
        Host().SendCommand(2, 'Q');
        Host().SendByte('O');
        Host().SendName(c.name);
        EXPECT_EQ(Answers(c.answers.size()), c.answers);
        EXPECT_EQ(Host().Queued(), 0u);
    }
}

// The same two queries run before an open and while a file is open, and the state query once more
// after the close. With no file open, 'N' sends two NAKs and no name; with one open, a name packet
// follows the two bytes.
TEST_F(Files, StateNameAndClose) {
    Start();
    Host().SendCommand(2, 'Q');
    Host().SendByte('s');
    EXPECT_EQ(Host().ReceiveByte(), NAK);
    Host().SendCommand(2, 'Q');
    Host().SendByte('N');
    EXPECT_EQ(Answers(2), (Bytes{NAK, NAK}));

    Open("DemoSecu.ENU");
    Host().SendCommand(2, 'Q');
    Host().SendByte('s');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    Host().SendCommand(2, 'Q');
    Host().SendByte('N');
    EXPECT_EQ(Answers(2), (Bytes{ACK, 3}));
    const std::string name = "DemoSecu.ENU";
    // Names travel as a length byte and then the characters, without a terminator: 12 and
    // "DemoSecu.ENU" make a 13-byte packet.
    Bytes packet{static_cast<std::uint8_t>(name.size())};
    packet.insert(packet.end(), name.begin(), name.end());
    EXPECT_EQ(Host().Receive(), packet);

    Host().SendCommand(2, 'Q');
    Host().SendByte('C');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    Host().SendCommand(2, 'Q');
    Host().SendByte('s');
    EXPECT_EQ(Host().ReceiveByte(), NAK);
}

TEST_F(Files, ParameterRecordHoldsThePackedParameters) {
    Start();
    Host().SendCommand(2, 'A');
    Host().SendName("DemoX128.PACK");
    // The fourth answer is the length of the record that follows in a packet of its own.
    EXPECT_EQ(Answers(4), (Bytes{ACK, ACK, ACK, 191}));
    const std::optional<Bytes> r = Host().Receive();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 191u);
    const Project demo = Demo(1);
    // Text fields hold their length in front: byte 2 counts the characters that begin at byte 3,
    // and byte 21 those that begin at 22.
    EXPECT_EQ(std::string(r->begin() + 3, r->begin() + 3 + (*r)[2]), "Demo XMega");
    EXPECT_EQ(Get32(*r, 17), demo.params.created);
    EXPECT_EQ(std::string(r->begin() + 22, r->begin() + 22 + (*r)[21]), "ATxmega128A1");
    EXPECT_EQ(Get32(*r, 40), 32000000u);
    EXPECT_EQ((*r)[44], 16);  // 64 bytes of user row in units of 4
    EXPECT_EQ((*r)[49], 1);
    EXPECT_EQ((*r)[58], 1);
    EXPECT_EQ((*r)[59], 1);
    EXPECT_EQ((*r)[61], 0);
    EXPECT_EQ(Get32(*r, 66), 460u);
    EXPECT_EQ(Get32(*r, 70), 14950u);
    EXPECT_GT(static_cast<std::int32_t>(Get32(*r, 164)), 0);
    EXPECT_EQ((*r)[188], 2);
    // The 16-bit value at 189 fills bytes 189 and 190, the last two of the 191.
    EXPECT_EQ(Get16(*r, 189), 0x054A);

    Host().SendCommand(2, 'A');
    Host().SendName("Missing.PACK");
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
}

// The protection query names no file: it answers for the card file last named by a check,
// open, parameter or delete command, else for the open file.
TEST_F(Files, ProtectionDescribesTheFileLastNamed) {
    Start();
    // Gives the protection byte and the packet after it, which holds the devices left with the low
    // byte first: {100, 0} is 100. A missing answer shows up as 0xEE, a value no case expects.
    const auto protection = [&] {
        Host().SendCommand(2, 'a');
        const std::uint8_t byte = Host().ReceiveByte().value_or(0xEE);
        const std::optional<Bytes> left = Host().Receive();
        return std::pair{byte, left.value_or(Bytes{})};
    };
    // Sends a command that names a file and discards what comes back: first the single-byte
    // answers, then further packets until 100 ms pass without one. A parameter request leaves its
    // 191-byte record behind, which the next protection() would otherwise take for its own answer.
    const auto name = [&](std::uint8_t group, std::uint8_t letter, const std::string& file,
                          std::size_t answers) {
        Host().SendCommand(group, letter);
        Host().SendName(file);
        Answers(answers);
        while (Host().Receive(Millis{100})) {
        }
    };
    EXPECT_EQ(protection(), (std::pair{std::uint8_t{'?'}, Bytes{0, 0}}));  // nothing yet
    Open("DemoSecu.ENU");
    EXPECT_EQ(protection(), (std::pair{std::uint8_t{3}, Bytes{100, 0}}));  // 100 devices left

    // Closed, then checked: the check named it.
    Host().SendCommand(2, 'Q');
    Host().SendByte('C');
    Answers(1);
    name(2, 'c', "DemoSecu.ENU", 2);
    EXPECT_EQ(protection().first, 3);
    name(2, 'A', "Demo328P.PACK", 4);  // a parameter request
    EXPECT_EQ(protection(), (std::pair{std::uint8_t{0}, Bytes{0xFF, 0xFF}}));
    name(2, 'c', "DemoSecu.ENU", 2);
    EXPECT_EQ(protection().first, 3);
    // The delete is refused, yet it still changes which file was named last, so the query no
    // longer describes DemoSecu.ENU.
    name(2, 'e', "Missing.PACK", 1);  // a delete of a file that is not there
    EXPECT_EQ(protection().first, '?');
    Open("Demo328P.PACK");
    EXPECT_EQ(protection().first, 0);
}

using Download = SimFixture;

// Sends `file` as a download under `name` and gives every answer in order.
Bytes SendDownload(SimFixture& f, SimHost& host, const std::string& name, const Bytes& file,
                   bool corruptSecondBlock = false) {
    // The answers come back in a fixed order: one for 'D', two for 'd' and its name, one per block
    // sent, and one for the whole file. An answer that does not come is recorded as 0xEE, so
    // positions stay the same.
    host.SendCommand(2, 'D');
    // The time stamp 0x5A12 goes out as two words, its low byte first.
    host.SendWord(0x12);
    host.SendWord(0x5A);
    Bytes answers{host.ReceiveByte().value_or(0xEE)};
    host.SendCommand(2, 'd');
    host.SendName(name);
    for (int i = 0; i < 2; ++i)
        answers.push_back(host.ReceiveByte().value_or(0xEE));
    // A refused name ends the exchange before any block, so the caller gets exactly three answers.
    if (answers[1] != ACK || answers[2] != ACK)
        return answers;
    std::size_t at = 0;
    int block = 0;
    // The condition is tested after each block, so an empty file still sends one block of length
    // 0, while 256 bytes end after two full blocks with no empty one behind them.
    do {
        const std::size_t n = std::min<std::size_t>(128, file.size() - at);
        host.SendByte(static_cast<std::uint8_t>(n));
        const Bytes data(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (n > 0)
            host.Send(data);
        std::uint8_t sum = Sum8(data);
        // Adding one changes the 8-bit sum even when it wraps from 255 to 0, so the second block
        // cannot match.
        if (corruptSecondBlock && block == 1)
            ++sum;
        host.SendByte(sum);
        const std::uint8_t answer = host.ReceiveByte().value_or(0xEE);
        answers.push_back(answer);
        at += n;
        ++block;
        if (answer != ACK)
            break;
    } while (at < file.size());
    // A file in a foreign format is ended by silence, so time has to pass on the test's clock
    // before the final answer is read.
    f.clock_->SleepFor(Millis{100});
    answers.push_back(host.ReceiveByte().value_or(0xEE));
    return answers;
}

TEST_F(Download, AProjectIsStoredUnderItsCardName) {
    Start();
    Project p = Demo(0);
    p.params.name = "Board";
    const Bytes file = PackProject(p);  // 128 + 7822 + 190: 64 blocks, the last one short
    const Bytes answers = SendDownload(*this, Host(), "Board.PACK", file);
    // The file has 8140 bytes: 63 full blocks take 8064 and the 64th carries the other 76. Three
    // opening answers and the final one make 68.
    ASSERT_EQ(answers.size(), 3u + 64 + 1);
    EXPECT_TRUE(std::all_of(answers.begin(), answers.end(), [](auto b) { return b == ACK; }));
    Host().SendCommand(2, 'A');
    Host().SendName("Board.PACK");
    EXPECT_EQ(Answers(4), (Bytes{ACK, ACK, ACK, 191}));
    const std::optional<Bytes> r = Host().Receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(std::string(r->begin() + 3, r->begin() + 3 + (*r)[2]), "Board");
    // The time stamp's time half: 0x5A12 is 11:16:36.
    const std::int32_t downloaded = static_cast<std::int32_t>(Get32(*r, 164));
    // The last two decimal digits count hundredths of a day, 864 seconds each: 11:16:36 is 40596
    // seconds, which gives 46 after the division drops the rest.
    EXPECT_EQ(downloaded % 100, (11 * 3600 + 16 * 60 + 36) / 864);
}

TEST_F(Download, AFileWhoseSizeIsAMultipleOfTheBlockEndsWithoutAnEmptyBlock) {
    Start();
    // A 128-byte header and 128 bytes of Flash, with no other memory, give exactly two blocks.
    const Bytes own = PackProject(Project{Demo(0).params, Bytes(128, 0x11), {}, {}});
    ASSERT_EQ(own.size(), 256u);
    Bytes foreign(256, 0x42);  // not this programmer's format: the silence after it ends it
    for (const auto& [name, file] : {std::pair{std::string("Own.PACK"), own},
                                     std::pair{std::string("Foreign.PACK"), foreign}}) {
        SCOPED_TRACE(name);
        const Bytes answers = SendDownload(*this, Host(), name, file);
        // Three opening answers, two blocks and the final one: an own file and a foreign one look
        // the same to the host.
        EXPECT_EQ(answers, (Bytes{ACK, ACK, ACK, ACK, ACK, ACK}));
        Host().SendCommand(2, 'c');
        Host().SendName(name);
        EXPECT_EQ(Answers(1), (Bytes{ACK}));
        // Takes the second answer of the check off the queue, so the next download starts with its
        // own first answer. Its value is not compared here.
        Answers(1);
    }
}

TEST_F(Download, RefusalsAndFailedBlocks) {
    // The card has to start without the demo projects, as the count of fifteen files below depends
    // on it.
    Start(R"({"card":{"demo_projects":false}})");
    const Bytes file = PackProject(Demo(0));
    // A block whose sum does not match ends the transfer; no file is left.
    Bytes answers = SendDownload(*this, Host(), "Bad.PACK", file, true);
    EXPECT_EQ(answers, (Bytes{ACK, ACK, ACK, ACK, 0x18, NAK}));
    Host().SendCommand(2, 'c');
    Host().SendName("Bad.PACK");
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
    // A name already on the card: the first answer refuses.
    ASSERT_EQ(SendDownload(*this, Host(), "Good.PACK", file).back(), ACK);
    // Names differing only in case count as the same file. The refusal comes as the first answer
    // to 'd' and nothing follows, hence the 0xEE; a file that cannot be created gets ACK and then
    // NAK instead.
    EXPECT_EQ(SendDownload(*this, Host(), "GOOD.pack", file), (Bytes{ACK, NAK, 0xEE}));
    // A name that would leave the card's folder cannot be created.
    EXPECT_EQ(SendDownload(*this, Host(), "../x.PACK", file), (Bytes{ACK, ACK, NAK}));
    // Fifteen files fill the card.
    for (int i = 1; i < 15; ++i) {
        // Good.PACK is already there, so F1 to F14 bring the card to fifteen.
        ASSERT_EQ(SendDownload(*this, Host(), "F" + std::to_string(i) + ".PACK", file).back(), ACK);
    }
    EXPECT_EQ(SendDownload(*this, Host(), "More.PACK", file), (Bytes{ACK, ACK, NAK}));
}

// A host that replaces a card file deletes it first (the card cannot rename one): a programmer
// pulled during the new file's download keeps no part of it.
TEST_F(Download, APulledDownloadLeavesNoPartOfTheFile) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "pulled";
    // The temporary folder can outlive a run, and a Whole.PACK left from an earlier one would make
    // the first download fail as a duplicate name.
    std::filesystem::remove_all(folder);
    // The text stops inside the folder string on purpose: each Start() below adds the closing
    // quote and braces, the second one with a fault as well.
    const std::string card = R"({"card":{"demo_projects":false,"folder":")" + folder.string();
    const Bytes file = PackProject(Demo(0));  // 64 blocks of three packets each
    Start(card + R"("}})");
    ASSERT_EQ(SendDownload(*this, Host(), "Whole.PACK", file).back(), ACK);
    EXPECT_TRUE(std::filesystem::exists(folder / "Whole.PACK"));

    // The 64 blocks need 192 packets, so a limit of 60 falls well inside the transfer, after some
    // blocks were accepted.
    Start(card + R"("},"faults":{"unplug_after_packets":60}})");
    const Bytes answers = SendDownload(*this, Host(), "Board.PACK", file);
    EXPECT_EQ(answers.back(), 0xEE);  // no answer: the programmer is gone
    EXPECT_FALSE(std::filesystem::exists(folder / "Board.PACK"));
    // The card lives in a folder on disk, so the file from the first programmer is still there for
    // the second and survives the failed download.
    EXPECT_TRUE(std::filesystem::exists(folder / "Whole.PACK"));
}

using Link = SimFixture;

TEST_F(Link, LatencyDelaysEveryPacketEachWay) {
    Start(R"({"latency_ms":1})");
    const Millis before = Now();
    Host().SendCommand(2, 'G');
    EXPECT_EQ(Now() - before, Millis{1});  // the write
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    EXPECT_EQ(Now() - before, Millis{2});  // and the answer
}

// After 'O' the programmer is waiting for a file name. The reset drops that state, so the next two
// bytes are taken as a new command and answered.
TEST_F(Link, AResetAbandonsAHalfSentCommand) {
    Start();
    Host().SendCommand(2, 'Q');
    Host().SendByte('O');
    Host().Reset();
    Host().SendCommand(2, 'G');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
}

// Only packets from the host count towards the limit: two writes and their two answers all pass
// with a limit of 2. From the third write on, the device is gone for reads and for a new open on
// the bus too.
TEST_F(Link, UnpluggedAfterSoManyPacketsEveryWriteAndReadFails) {
    Start(R"({"faults":{"unplug_after_packets":2}})");
    EXPECT_TRUE(Host().Send({2, 'G'}).ok());
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    EXPECT_TRUE(Host().Send({2, 'G'}).ok());  // the second packet is the last one taken
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    EXPECT_EQ(Host().Send({2, 'G'}).status, usb::IoStatus::NoDevice);
    EXPECT_EQ(Host().Receive(), std::nullopt);
    EXPECT_EQ(bus_->Open(0).device, nullptr);
}

// The limit itself is already too late: an exchange at 499 ms works, and a write at 500 ms finds
// no device.
TEST_F(Link, UnpluggedAtAGivenTime) {
    Start(R"({"faults":{"unplug_after_ms":500}})");
    clock_->SleepFor(Millis{499});
    EXPECT_TRUE(Host().Send({2, 'G'}).ok());
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    clock_->SleepFor(Millis{1});
    EXPECT_EQ(Host().Send({2, 'G'}).status, usb::IoStatus::NoDevice);
}

}  // namespace
}  // namespace tavox::sim::test

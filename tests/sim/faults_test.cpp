// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every fault a bench can ask for, seen through the public interface with the code and text the
// library gives for it.
#include <functional>

#include "sim/demo_projects.h"

#include "end_to_end_fixture.h"
#include "hex_image.h"
#include "pack_options.h"

namespace tavox::sim::test {
namespace {

using Faults = EndToEnd;

// Opens a project file on channel ch and returns the code and text together. It reaches Call
// through the class name and needs no fixture object, so the capture-free lambdas in the tables
// below can use it as freely as the test bodies.
Outcome Open(int ch, const char* name = "Demo328P.PACK") {
    return EndToEnd::Call([&](auto r, auto t) { OpenAfile(ch, name, r, t); });
}

// The first bench entry has a foreign product name, so it is neither counted nor listed, and the
// second is left as the single programmer. Channel 1 is then illegal although the bench text has
// two entries: channels follow what was accepted, not the position in the bench list.
TEST_F(Faults, AForeignProductNameTakesNoChannel) {
    UseBench(R"([{"product":"Other Prog","serial":"11111111"},{"serial":"22222222"}])");
    // Starts at a value no count can have, so an untouched variable cannot pass for a result.
    std::int32_t count = -1;
    std::vector<char> ids(TAVOX_TEXT_MAX + 1);
    GetProgIDs(&count, ids.data());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(ids.data()), "22222222\r\n");
    EXPECT_EQ(Call([](auto r, auto t) { InitChannel(1, r, t); }),
              (Outcome{noProg, "illegal port number"}));
}

// The fault sits on the first programmer, while the second entry has none. Channel 1 is still
// refused, which shows that the search stopped at the short answer instead of going on to the next
// device. Channel 0 is left closed, so a later file call on it reports that no programmer was
// found.
TEST_F(Faults, AShortIdentificationEndsTheSearchWithAClosedChannel) {
    UseBench(R"([{"faults":{"short_ident":true}},{}])");
    EXPECT_EQ(Call([](auto r, auto t) { InitChannel(0, r, t); }), (Outcome{noProg, "Check Port"}));
    EXPECT_EQ(Call([](auto r, auto t) { InitChannel(1, r, t); }),
              (Outcome{noProg, "illegal port number"}));
    EXPECT_EQ(Call([](auto r, auto t) { GetFileNames(0, r, t); }),
              (Outcome{noProg, "Tavo not found"}));
}

TEST_F(Faults, SerialNumberZero) {
    UseBench(R"([{"serial":0}])");
    std::int32_t count = -1;
    // Filled with 'x' so that the empty string expected below proves the library wrote a
    // terminator itself. A zeroed buffer would compare equal even if GetProgIDs had not touched
    // it.
    std::vector<char> ids(TAVOX_TEXT_MAX + 1, 'x');
    GetProgIDs(&count, ids.data());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(ids.data()), "");
    // A serial number of zero keeps the programmer out of the count and the list, yet channel 0
    // still answers as good. A count of 0 therefore does not mean that channel 0 is unusable.
    EXPECT_EQ(Call([](auto r, auto t) { CheckProgrammer(0, r, t); }),
              (Outcome{MMCok, "Tavo at Port "}));
}

// The lost firmware is named by InitChannel alone. The file call that follows gives FileErr with
// "MMC check failed", the same outcome as for the card faults in MemoryCardStates, so a caller
// cannot tell the two apart from that answer.
TEST_F(Faults, FirmwareLost) {
    UseBench(R"([{"firmware":"lost"}])");
    EXPECT_EQ(Call([](auto r, auto t) { InitChannel(0, r, t); }),
              (Outcome{progDefect, "Tavo lost Firmware"}));
    EXPECT_EQ(Call([](auto r, auto t) { GetFileNames(0, r, t); }),
              (Outcome{FileErr, "MMC check failed"}));
}

TEST_F(Faults, MemoryCardStates) {
    struct Case {
        const char* state;
        Outcome check;
        // Kept apart from check.result because the two differ for a missing card: CheckProgrammer
        // gives MMCmissing and GetProgStatus then gives MMCnoMedia. In the other three rows both
        // codes are the same, and the text is shared in all four.
        std::int32_t status;  // what GetProgStatus shows afterwards
    };
    const Case cases[] = {
        {"missing", {MMCmissing, "Tavo found, no flashcard"}, MMCnoMedia},
        {"init_failed", {MMCinitFailed, "Tavo found, MMC init failed"}, MMCinitFailed},
        {"reset_failed", {MMCresetFailed, "Tavo found, MMC reset failed"}, MMCresetFailed},
        {"check_failed", {MMCcheckFailed, "Tavo found, MMC check failed"}, MMCcheckFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The state goes in between the quotes that the two raw strings supply, so "missing"
        // becomes [{"card":{"state":"missing"}}].
        UseBench(std::string(R"([{"card":{"state":")") + c.state + R"("}}])");
        EXPECT_EQ(Call([](auto r, auto t) { CheckProgrammer(0, r, t); }), c.check);
        // Has to come after CheckProgrammer, since the row describes the status as it stands once
        // that check has run.
        EXPECT_EQ(Call([](auto r, auto t) { GetProgStatus(0, r, t); }),
                  (Outcome{c.status, c.check.text}));
        // The file calls do not tell the card states apart: whichever state is set, listing gives
        // FileErr and opening gives FileNotFound.
        EXPECT_EQ(Call([](auto r, auto t) { GetFileNames(0, r, t); }),
                  (Outcome{FileErr, "MMC check failed"}));
        EXPECT_EQ(Open(0), (Outcome{FileNotFound, "file not found"}));
    }
}

// A target fault: the bench, then what the operations report.
struct TargetCase {
    // A complete JSON object, braces included, because the loop pastes it in as the value of
    // "faults".
    const char* faults;
    // Gets the fixture as an argument, since the lambdas in the table capture nothing and could
    // not reach Call or PollToEnd otherwise.
    std::function<void(EndToEnd&)> check;
};

// Each row sets up its own bench and then runs several operations against the same fault. Texts
// are compared exactly, and they vary between operations that share a code: without supply,
// OpenAfile says "device power down" but EraseDevice says "power down".
TEST_F(Faults, TargetFaults) {
    const TargetCase cases[] = {
        {R"({"no_supply":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{PwrDownErr, "device power down"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgDevice(0, r, t); }),
                       (Outcome{PwrDownErr, "device power down"}));
             std::int32_t volts = -1;
             // No supply is a valid reading here and not an error: the call succeeds with the text
             // "0". The preset of -1 shows that the 0 in volts was really written.
             EXPECT_EQ(f.Call([&](auto r, auto t) { GetTargVolt(0, &volts, r, t); }),
                       (Outcome{resOk, "0"}));
             EXPECT_EQ(volts, 0);
             EXPECT_EQ(f.Call([](auto r, auto t) { EraseDevice(0, r, t); }),
                       (Outcome{PwrDownErr, "power down"}));
         }},
        {R"({"wrong_signature":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{SignatureErr, "wrong device ID"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgFlash(0, r, t); }),
                       (Outcome{SignatureErr, "wrong device ID"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { CheckDevice(0, r, t); }),
                       (Outcome{SignatureErr, "wrong ID"}));
             std::int32_t value = -1;
             // A failed fuse read still writes its output. The value goes from the preset -1 to
             // 255, so 255 alone does not prove a successful read; the result code has to be
             // looked at.
             EXPECT_EQ(f.Call([&](auto r, auto t) { GetFuses(0, 'F', &value, r, t); }),
                       (Outcome{SignatureErr, "wrong device ID"}));
             EXPECT_EQ(value, 255);
         }},
        {R"({"protected":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{ProtectedErr, "device protected"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { VerifyDevice(0, r, t); }),
                       (Outcome{ProtectedErr, "device protected"}));
             std::uint8_t block[256];
             EXPECT_EQ(f.Call([&](auto r, auto t) { ReadBackChipF(0, block, 0, r, t); }),
                       (Outcome{ProtectedErr, "device protected"}));
             EXPECT_EQ(f.Call([&](auto r, auto t) { DownProgBlockF(0, block, 0, r, t); }),
                       (Outcome{ProtectedErr, "device protected"}));
         }},
        {R"({"not_empty":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));  // a condition of 5 opens the file
             // ProgFlash refuses a device that is not empty at once, whereas ProgDevice below
             // starts normally and reports the same code when its cycle ends.
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgFlash(0, r, t); }),
                       (Outcome{NotEmptyErr, "device not empty"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { EraseDevice(0, r, t); }),
                       (Outcome{NotEmptyErr, "erased failed"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgDevice(0, r, t); }),
                       (Outcome{resOk, "programming"}));
             Outcome end;
             // The answer to ProgDevice says no more than that the cycle was started. How it ended
             // is known after polling, which fills in end.
             f.PollToEnd(0, &end);
             EXPECT_EQ(end, (Outcome{NotEmptyErr, "Device not empty"}));
         }},
        {R"({"verify_error":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgDevice(0, r, t); }),
                       (Outcome{resOk, "programming"}));
             Outcome end;
             f.PollToEnd(0, &end);
             EXPECT_EQ(end, (Outcome{VerifyErr, "Verify error"}));
             // The same fault also ends a verify without programming. It starts with its own text,
             // "verifying", and reaches the same final outcome.
             EXPECT_EQ(f.Call([](auto r, auto t) { VerifyFlashOnly(0, r, t); }),
                       (Outcome{resOk, "verifying"}));
             f.PollToEnd(0, &end);
             EXPECT_EQ(end, (Outcome{VerifyErr, "Verify error"}));
         }},
        {R"({"limit_exceeded":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgDevice(0, r, t); }),
                       (Outcome{resOk, "programming"}));
             Outcome end;
             f.PollToEnd(0, &end);
             EXPECT_EQ(end, (Outcome{limitExc, "Device limit exceeded"}));
         }},
        {R"({"count_exhausted":true})",
         [](EndToEnd& f) {
             EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));
             // Shares the code limitExc with the row above, so the final text is what separates an
             // exhausted count from an exceeded limit.
             EXPECT_EQ(f.Call([](auto r, auto t) { ProgEEprom(0, r, t); }),
                       (Outcome{resOk, "prog EEprom"}));
             Outcome end;
             f.PollToEnd(0, &end);
             EXPECT_EQ(end, (Outcome{limitExc, "Device count exceeded"}));
         }},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.faults);
        // For the first row this gives [{"faults":{"no_supply":true}}], a bench with one
        // programmer.
        UseBench(std::string(R"([{"faults":)") + c.faults + "}]");
        c.check(*this);
    }
}

// Reaches the limit without a bench fault: a project that allows one device is built, packed,
// downloaded and run twice. The first cycle uses up the limit and the second one ends with the
// error.
TEST_F(Faults, AProjectsDeviceLimitIsUsedUp) {
    UseSetting("1");
    AbortAll();
    PackOptions o;
    o.flashHex = testing::TempDir() + "/limit.hex";
    ASSERT_TRUE(WriteIntelHex(o.flashHex, Bytes(512, 0x3C)));
    o.name = "Limited";
    o.cpu = "ATmega328P";
    o.clock = "8MHz";
    o.deviceLimit = 1;
    o.output = testing::TempDir() + "/Limited.pack";
    std::string error;
    const std::optional<Project> project = BuildProject(o, error);
    // Must stop the test on failure, because the project is dereferenced just below. The builder's
    // own message is printed with it.
    ASSERT_TRUE(project) << error;
    const Bytes file = PackProject(*project);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream would still be open when DownloadFile reads the file, and the last bytes could be
    // missing.
    std::ofstream(o.output, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string path = o.output.string();
    EXPECT_EQ(Call([&](auto r, auto t) { DownloadFile(0, path.c_str(), r, t); }),
              (Outcome{resOk, "ok"}));
    // The file was written as Limited.pack, but on the programmer it is opened with the extension
    // in capitals.
    EXPECT_EQ(Open(0, "Limited.PACK"), (Outcome{resOk, "file open"}));
    Outcome end;
    // Both passes must start with "programming", as the used-up limit shows at the end of the
    // cycle and not at its start. With a limit of 1, pass one ends in success and pass two in the
    // error.
    for (const char* expected : {"operation successful", "Device limit exceeded"}) {
        EXPECT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }),
                  (Outcome{resOk, "programming"}));
        PollToEnd(0, &end);
        EXPECT_EQ(end.text, expected);
    }
    // Here end still holds the outcome of the second cycle, whose code the loop did not compare.
    EXPECT_EQ(end.result, limitExc);
}

// Each operation is run once with a late answer and once with none, and must report the same
// outcome for both. The error depends on the operation: a start or a block read gives FileErr, an
// erase gives NotEmptyErr.
TEST_F(Faults, LateAndMissingAnswers) {
    struct Case {
        const char* faults;
        std::function<Outcome(EndToEnd&)> run;
        Outcome outcome;
    };
    // Returns the immediate answer without polling, since the start itself is what fails in these
    // rows.
    const auto start = [](EndToEnd& f) {
        return f.Call([](auto r, auto t) { ProgDevice(0, r, t); });
    };
    const auto erase = [](EndToEnd& f) {
        return f.Call([](auto r, auto t) { EraseDevice(0, r, t); });
    };
    const auto block = [](EndToEnd& f) {
        std::uint8_t data[256];
        return f.Call([&](auto r, auto t) { ReadBackChipF(0, data, 0, r, t); });
    };
    const Case cases[] = {
        {R"({"start":"late"})", start, {FileErr, "File Error"}},
        {R"({"start":"never"})", start, {FileErr, "File Error"}},
        {R"({"erase":"late"})", erase, {NotEmptyErr, "erased failed"}},
        {R"({"erase":"never"})", erase, {NotEmptyErr, "erased failed"}},
        {R"({"block":"late"})", block, {FileErr, "File error"}},
        {R"({"block":"never"})", block, {FileErr, "File error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        UseBench(std::string(R"([{"faults":)") + c.faults + "}]");
        EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));
        EXPECT_EQ(c.run(*this), c.outcome);
        // Once a late answer has come (and gone with the next flush), the programmer works on.
        clock_->SleepFor(Millis{1000});
        // Shows two things after the failure: the channel answers again, and the file opened
        // before the fault is still the open one.
        EXPECT_EQ(Call([](auto r, auto t) { GetFileState(0, r, t); }),
                  (Outcome{resOk, "Demo328P.PACK"}));
    }
}

// Every outcome a bench fault plays, with the code and text the library gives for it.
TEST_F(Faults, EveryDocumentedOutcomeCanBePlayed) {
    using Run = std::function<Outcome(EndToEnd&)>;
    struct Case {
        const char* faults;
        // A null pointer means that no file is opened, which matters for the fuse rows: they test
        // the answers given while no project is open.
        const char* open;  // the file opened first, if any
        Run run;
        Outcome outcome;
    };
    // The name is captured by value because the returned lambda outlives this call; a reference to
    // the parameter would dangle by the time the row runs.
    const auto open = [](const char* name) { return [name](EndToEnd&) { return Open(0, name); }; };
    // Yields the refusal if the cycle does not start, otherwise the outcome found by polling. The
    // rows with a cycle error need the latter, as their start succeeds.
    const auto cycle = [](EndToEnd& f) {
        const Outcome start = f.Call([](auto r, auto t) { ProgDevice(0, r, t); });
        if (start.result != resOk)
            return start;
        Outcome end;
        f.PollToEnd(0, &end);
        return end;
    };
    const auto start = [](EndToEnd& f) {
        return f.Call([](auto r, auto t) { ProgDevice(0, r, t); });
    };
    const auto checkDevice = [](EndToEnd& f) {
        return f.Call([](auto r, auto t) { CheckDevice(0, r, t); });
    };
    const auto params = [](EndToEnd& f) {
        return f.Call([](auto r, auto t) { GetProjParams(0, "Demo328P.PACK", r, t); });
    };
    const auto fuse = [](EndToEnd& f) {
        std::int32_t value = -1;
        const Outcome o = f.Call([&](auto r, auto t) { GetFuses(0, 'F', &value, r, t); });
        // Checked inside the helper so that every fuse row also proves that a failed read leaves
        // 255 in the value.
        EXPECT_EQ(value, 255);
        return o;
    };
    // Shared by the block lambdas, which hold it by reference, so it must stay declared ahead of
    // them and outlive the table. A read may leave data that a later row sends; no row looks at
    // the contents.
    std::uint8_t buffer[256] = {};
    const auto progBlockF = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { DownProgBlockF(0, buffer, 0, r, t); });
    };
    // The E calls take a length, here 16, while ProgBlockF and ReadBackChipF take none.
    const auto progBlockE = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { DownProgBlockE(0, buffer, 0, 16, r, t); });
    };
    const auto readBackF = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { ReadBackChipF(0, buffer, 0, r, t); });
    };
    const auto readBackE = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { ReadBackChipE(0, buffer, 0, 16, r, t); });
    };
    const auto upFileU = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { UpFileBlockU(0, buffer, 0, 16, r, t); });
    };
    const auto downFileE = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { DownFileBlockE(0, buffer, 0, 16, r, t); });
    };
    const auto overF = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { DownOverBlockF(0, buffer, 0, 8, r, t); });
    };
    const std::string project = testing::TempDir() + "/Outcome.pack";
    {
        const Bytes file = PackProject(DemoProjects().at(0).second);
        // As in the device limit test, the temporary stream closes the file before a row downloads
        // it.
        std::ofstream(project, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    const auto download = [&](EndToEnd& f) {
        return f.Call([&](auto r, auto t) { DownloadFile(0, project.c_str(), r, t); });
    };
    // One fault can appear in several rows because its outcome depends on the operation. With
    // checksum errors, for example, writing a block with DownProgBlockE gives dwnLoadErrE,
    // DownOverBlockF gives progTimeOutErr, and a download ends in "filesize mismatch".
    const Case cases[] = {
        // The open's fourth answer: the target cannot be reached.
        {R"({"target_comm":7})",
         nullptr,
         open("Demo328P.PACK"),
         {progTimeOutErr, "communication error"}},
        {R"({"target_comm":8})",
         nullptr,
         open("Demo328P.PACK"),
         {progTimeOutErr, "communication error"}},
        // Start answer 8, and an undecoded one that leaves ProgDevice's own preset.
        {R"({"start_answer":8})", "Demo328P.PACK", start, {progTimeOutErr, "communication error"}},
        {R"({"start_answer":7})", "Demo328P.PACK", start, {resOk, "programming"}},
        // Status bytes that end a running cycle.
        {R"({"cycle_error":8})", "Demo328P.PACK", cycle, {progTimeOutErr, "progTimeOutError"}},
        {R"({"cycle_error":1})", "Demo328P.PACK", cycle, {PwrDownErr, "Device Power down"}},
        {R"({"cycle_error":3})", "Demo328P.PACK", cycle, {SignatureErr, "Wrong signature"}},
        {R"({"cycle_error":4})", "Demo328P.PACK", cycle, {ProtectedErr, "Device protected"}},
        // The blank check: a first answer that is neither ACK nor NAK; an undecoded condition.
        {R"({"no_supply":true})", "Demo328P.PACK", checkDevice, {PwrDownErr, "power down"}},
        {R"({"target_comm":7})", "Demo328P.PACK", checkDevice, {-1, ""}},
        // The parameter request: its third answer NAK; a record shorter than announced.
        {R"({"param_record":"refused"})", nullptr, params, {progTimeOutErr, "communication error"}},
        {R"({"param_record":"short"})", nullptr, params, {progTimeOutErr, "communication error"}},
        // The name of the open file refused.
        {R"({"file_name_refused":true})",
         "Demo328P.PACK",
         [](EndToEnd& f) { return f.Call([](auto r, auto t) { GetFileState(0, r, t); }); },
         {FileNotFound, ""}},
        // Block answers 7 and 8, the final "low voltage".
        {R"({"target_comm":7})", "Demo328P.PACK", progBlockF, {dwnLoadErrF, "communication error"}},
        {R"({"target_comm":8})", "Demo328P.PACK", readBackE, {dwnLoadErrF, "communication error"}},
        {R"({"low_voltage":true})", "Demo328P.PACK", progBlockF, {PwrSupplyErr, "low voltage"}},
        // Checksums refused by the programmer, and checksums that do not match the data.
        {R"({"checksum_errors":true})",
         "Demo328P.PACK",
         progBlockE,
         {dwnLoadErrE, "communication error"}},
        {R"({"checksum_errors":true})",
         "Demo328P.PACK",
         overF,
         {progTimeOutErr, "communication error"}},
        {R"({"checksum_errors":true})",
         "Demo328P.PACK",
         downFileE,
         {dwnLoadErrE, "checksum error"}},
        {R"({"checksum_errors":true})",
         "Demo328P.PACK",
         readBackF,
         {dwnLoadErrF, "checksum error"}},
        {R"({"checksum_errors":true})", "DemoX128.PACK", upFileU, {dwnLoadErrU, "checksum error"}},
        // Fuse reads: a condition after CR and NAK; the answers after a first answer that is not
        // CR (no project open to read them for).
        {R"({"target_comm":7})", "Demo328P.PACK", fuse, {progTimeOutErr, "communication error"}},
        {R"({"no_supply":true})", nullptr, fuse, {PwrDownErr, "device power down"}},
        {R"({"wrong_signature":true})", nullptr, fuse, {SignatureErr, "wrong device ID"}},
        {"{}", nullptr, fuse, {FileNotFound, "File error"}},
        // The download's time stamp refused.
        {R"({"time_stamp_refused":true})", nullptr, download, {progComErr, "communication error"}},
        {R"({"checksum_errors":true})", nullptr, download, {FileDwnErr, "filesize mismatch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        UseBench(std::string(R"([{"faults":)") + c.faults + "}]");
        // The outcome of opening is left unchecked on purpose, since the row's fault may already
        // make it fail: without supply it returns PwrDownErr, as TargetFaults shows. The row is
        // about the operation that follows.
        if (c.open != nullptr)
            Open(0, c.open);
        EXPECT_EQ(c.run(*this), c.outcome);
    }
}

TEST_F(Faults, UnpluggedAtAGivenMoment) {
    UseBench(R"([{"faults":{"unplug_after_ms":20000}}])");
    EXPECT_EQ(Open(0), (Outcome{resOk, "file open"}));
    EXPECT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }), (Outcome{resOk, "programming"}));
    // Waits the full span of the fault on top of the time already used, so the moment of
    // unplugging has surely been reached.
    clock_->SleepFor(Millis{20000});
    // A lost programmer looks like a missing file when opening. CloseAfile below reports the
    // communication error instead.
    EXPECT_EQ(Open(0), (Outcome{FileNotFound, "file not found"}));
    EXPECT_EQ(Call([](auto r, auto t) { CloseAfile(0, r, t); }),
              (Outcome{progTimeOutErr, "communication error"}));

    // Unplugged in the middle of a block transfer: the answers stop coming.
    UseBench(R"([{"faults":{"unplug_after_packets":50}}])");
    // The 50 packets must be enough for this open to succeed and must run out during the block
    // that follows. If either exchange changes its number of packets, the limit has to be chosen
    // anew.
    EXPECT_EQ(Open(0, "DemoX128.PACK"), (Outcome{resOk, "file open"}));
    std::uint8_t block[256];
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockF(0, block, 0, r, t); }),
              (Outcome{dwnLoadErrF, "communication error"}));
}

}  // namespace
}  // namespace tavox::sim::test

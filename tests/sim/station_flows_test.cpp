// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The gang station's flows on the demo projects, through the public interface, in the order in
// which the station makes its calls: search, program device with its overwrite blocks, Program
// All, verify, erase, check device, download and the card files, the file and chip block tests,
// the read-backs and the fuse read. Each ends as the station expects it to.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

#include "end_to_end_fixture.h"
#include "sim/demo_projects.h"

namespace tavox::sim::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// What the station keeps of a parameter text: the three sizes and the encryption line.
struct ProjectValues {
    std::int32_t flashSize = 0, eepromSize = 0, userRowSize = 0;
    std::string encryption;
};

ProjectValues Parse(const std::string& params) {
    const std::vector<std::string> lines = Lines(params);
    EXPECT_EQ(lines.size(), 12u) << params;
    if (lines.size() < 12)
        return {};
    const auto number = [](const std::string& line) {
        return std::atoi(line.substr(0, line.find(' ')).c_str());
    };
    return {number(lines[5]), number(lines[6]), number(lines[7]), lines[10]};
}

Bytes Text(const char* marker) {
    return Bytes(marker, marker + std::strlen(marker));
}

Project Demo(const std::string& card) {
    for (auto& [name, project] : DemoProjects()) {
        if (name == card)
            return project;
    }
    ADD_FAILURE() << card;
    return {};
}

// The overwrite blocks marked for the next "program device".
struct Overwrite {
    bool flash = false, eeprom = false, userRow = false;
};

class StationFlows : public EndToEnd {
  protected:
    // The station's search: every programmer found, checked and its files listed.
    void Search(int expected) {
        AbortAll();
        std::int32_t count = -1;
        std::vector<char> ids(TAVOX_TEXT_MAX + 1);
        GetProgIDs(&count, ids.data());
        ASSERT_EQ(count, expected);
        for (int ch = 0; ch < count; ++ch) {
            EXPECT_EQ(Call([&](auto r, auto t) { InitChannel(ch, r, t); }).result, progFound);
            EXPECT_EQ(Call([&](auto r, auto t) { CheckProgrammer(ch, r, t); }).result, MMCok);
            const Outcome files = Call([&](auto r, auto t) { GetFileNames(ch, r, t); });
            ASSERT_EQ(files.result, resOk);
            EXPECT_EQ(Lines(files.text).at(0), "Demo328P.PACK");
        }
    }

    Outcome FileState(int ch) {
        return Call([&](auto r, auto t) { GetFileState(ch, r, t); });
    }
    Outcome Open(int ch, const std::string& name) {
        return Call([&](auto r, auto t) { OpenAfile(ch, name.c_str(), r, t); });
    }
    Outcome Close(int ch) {
        return Call([&](auto r, auto t) { CloseAfile(ch, r, t); });
    }
    Outcome Params(int ch, const std::string& name) {
        return Call([&](auto r, auto t) { GetProjParams(ch, name.c_str(), r, t); });
    }

    // The station's shared step: open the file when none is open.
    Outcome EnsureFileOpen(int ch, const std::string& name) {
        const Outcome state = FileState(ch);
        return state.result == invFName ? Open(ch, name) : state;
    }

    ProjectValues ReadParams(int ch, const std::string& name) {
        const Outcome params = Params(ch, name);
        EXPECT_EQ(params.result, resOk) << params;
        return Parse(params.text);
    }

    // The status poll every 100 ms until the cycle has ended, counting the polls per code.
    Outcome PollCycle(int ch, std::map<std::int32_t, int>* polls = nullptr) {
        for (int i = 0; i < 600; ++i) {
            clock_->SleepFor(Millis{100});
            const Outcome o = Call([&](auto r, auto t) { GetProgStatus(ch, r, t); });
            if (polls != nullptr)
                ++(*polls)[o.result];
            if (o.result != resOk && o.result != eraChip &&
                (o.result < prgFlash || o.result > verifyUsrRow))
                return o;
        }
        return {-1, "still running after a minute"};
    }

    // "program device": the overwrite blocks that are marked, then the cycle.
    Outcome ProgramDevice(int ch, const std::string& name, Overwrite marks = {}) {
        std::int32_t flashAddress = 0;
        if (marks.flash)
            flashAddress = ReadParams(ch, name).flashSize & ~0x1FF;
        Outcome last = FileState(ch);
        if (last.result == invFName) {
            Close(ch);
            last = Open(ch, name);
        }
        EXPECT_EQ(last.result, resOk) << last;
        const auto block = [&](auto down, const char* marker, std::int32_t address) {
            const Bytes bytes = Text(marker);
            EXPECT_EQ(Call([&](auto r, auto t) {
                          down(ch, bytes.data(), address, static_cast<std::int32_t>(bytes.size()),
                               r, t);
                      }),
                      (Outcome{resOk, "ok"}))
                << marker;
        };
        if (marks.flash)
            block(DownOverBlockF, "Flash Overwrite", flashAddress);
        if (marks.eeprom)
            block(DownOverBlockE, "EEprom Overwrite", 16);
        if (marks.userRow)
            block(DownOverBlockU, "UsrRow Overwrite", 32);
        EXPECT_EQ(Call([&](auto r, auto t) { ProgDevice(ch, r, t); }),
                  (Outcome{resOk, "programming"}));
        return PollCycle(ch);
    }

    // A file block test: read a block of the project, change its first byte, write it back, read
    // it again and compare.
    template <typename Up, typename Down>
    void FileBlockTest(int ch, const std::string& name, Up up, Down down, std::int32_t address,
                       std::int32_t count, std::uint8_t change) {
        SCOPED_TRACE("file block test at " + std::to_string(address));
        EnsureFileOpen(ch, name);
        ReadParams(ch, name);
        Open(ch, name);
        std::array<std::uint8_t, 256> a{}, b{};
        EXPECT_EQ(Call([&](auto r, auto t) { up(ch, a.data(), address, count, r, t); }),
                  (Outcome{resOk, "ok"}));
        a[0] = change;
        EXPECT_EQ(Call([&](auto r, auto t) { down(ch, a.data(), address, count, r, t); }),
                  (Outcome{resOk, "ok"}));
        EXPECT_EQ(Call([&](auto r, auto t) { up(ch, b.data(), address, count, r, t); }),
                  (Outcome{resOk, "ok"}));
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + count, b.begin()));
    }

    // A chip block test: read a block of the chip, change it, program it, read it again.
    template <typename Read, typename Program, typename Change>
    void ChipBlockTest(int ch, const std::string& name, Read read, Program program, Change change,
                       std::size_t compared) {
        EnsureFileOpen(ch, name);
        ReadParams(ch, name);
        Open(ch, name);
        std::array<std::uint8_t, 256> a{}, b{};
        EXPECT_EQ(Call([&](auto r, auto t) { read(a.data(), r, t); }), (Outcome{resOk, "resOK"}));
        change(a);
        EXPECT_EQ(Call([&](auto r, auto t) { program(a.data(), r, t); }), (Outcome{resOk, "ok"}));
        EXPECT_EQ(Call([&](auto r, auto t) { read(b.data(), r, t); }), (Outcome{resOk, "resOK"}));
        EXPECT_TRUE(
            std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(compared), b.begin()));
    }
};

TEST_F(StationFlows, ProgramDeviceWithAllThreeOverwriteBlocksPutsEachMarkerIntoTheChip) {
    UseSetting("1");
    Search(1);
    const std::string name = "DemoX128.PACK";
    EXPECT_EQ(ProgramDevice(0, name, {true, true, true}),
              (Outcome{progDone, "operation successful"}));

    const ProjectValues values = ReadParams(0, name);
    EXPECT_EQ(values.flashSize, 14950);
    std::array<std::uint8_t, 256> block{};
    EXPECT_EQ(Call([&](auto r, auto t) {
                  ReadBackChipF(0, block.data(), values.flashSize & ~0x1FF, r, t);
              }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 15), Text("Flash Overwrite"));
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipE(0, block.data(), 0, 32, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(block.begin() + 16, block.begin() + 32), Text("EEprom Overwrite"));
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipU(0, block.data(), 0, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(block.begin() + 32, block.begin() + 48), Text("UsrRow Overwrite"));
    // The rest of the chip holds the project.
    const Bytes flash = Demo("DemoX128.PACK").flash;
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipF(0, block.data(), 0, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(block.begin(), block.end()), Bytes(flash.begin(), flash.begin() + 256));
}

TEST_F(StationFlows, ProgramAllRunsEveryReadyProgrammerToItsEnd) {
    UseSetting("3");
    Search(3);
    const std::string selected[] = {"Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU"};
    for (int ch = 0; ch < 3; ++ch) {
        if (FileState(ch).result == invFName) {
            Close(ch);
            EXPECT_EQ(Open(ch, selected[ch]), (Outcome{resOk, "file open"}));
        }
        EXPECT_EQ(Call([&](auto r, auto t) { ProgDevice(ch, r, t); }),
                  (Outcome{resOk, "programming"}));
    }
    // One poll per running channel every 100 ms, as the station's timer does.
    std::array<Outcome, 3> last{};
    for (int tick = 0; tick < 200; ++tick) {
        clock_->SleepFor(Millis{100});
        for (int ch = 0; ch < 3; ++ch) {
            if (last[ch].result != progDone)
                last[ch] = Call([&](auto r, auto t) { GetProgStatus(ch, r, t); });
        }
    }
    for (const Outcome& o : last)
        EXPECT_EQ(o, (Outcome{progDone, "operation successful"}));
}

TEST_F(StationFlows, VerifyEraseAndCheckDeviceWithItsVoltage) {
    UseSetting("1");
    Search(1);
    const std::string name = "Demo328P.PACK";
    ASSERT_EQ(ProgramDevice(0, name), (Outcome{progDone, "operation successful"}));

    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { VerifyDevice(0, r, t); }), (Outcome{resOk, "verifying"}));
    EXPECT_EQ(PollCycle(0), (Outcome{progDone, "operation successful"}));
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { VerifyFlashOnly(0, r, t); }),
              (Outcome{resOk, "verifying"}));
    EXPECT_EQ(PollCycle(0), (Outcome{progDone, "operation successful"}));

    // Fuses and lock bits return when they are done, so the erase right after them reads its
    // own answers.
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { ProgFuses(0, r, t); }),
              (Outcome{resOk, "fuses programmed"}));
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { EraseDeviceX(0, r, t); }), (Outcome{resOk, "chip erased"}));
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { ProgLockBits(0, r, t); }),
              (Outcome{resOk, "locks programmed"}));
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { EraseDeviceX(0, r, t); }), (Outcome{resOk, "chip erased"}));

    // check Device: the check, then the target's voltage (this project's target supplies
    // itself with 3.3 V).
    EnsureFileOpen(0, name);
    EXPECT_EQ(Call([](auto r, auto t) { CheckDevice(0, r, t); }), (Outcome{resOk, "empty"}));
    std::int32_t volts = -1;
    EXPECT_EQ(Call([&](auto r, auto t) { GetTargVolt(0, &volts, r, t); }), (Outcome{resOk, "3.3"}));
}

TEST_F(StationFlows, DownloadCheckFileWithItsParametersDeleteAndClose) {
    UseSetting("1");
    Search(1);
    const std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) / "Spare Board.pack";
    const Bytes file = PackProject(DemoProjects().at(0).second);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    // Download: only while no file is open.
    Open(0, "Demo328P.PACK");
    EXPECT_EQ(FileState(0), (Outcome{resOk, "Demo328P.PACK"}));
    Close(0);
    ASSERT_EQ(FileState(0), (Outcome{invFName, "file closed"}));
    EXPECT_EQ(Call([&](auto r, auto t) { DownloadFile(0, path.string().c_str(), r, t); }),
              (Outcome{resOk, "ok"}));

    // Check file: open when none is open, close, check, then the parameters; the encrypted
    // project shows its encryption although the check closed it.
    const std::pair<const char*, const char*> checks[] = {
        {"DemoSecu.ENU", "AES+PWD"}, {"SpareBoa.PACK", "none"}, {"DemoX128.PACK", "none"}};
    for (const auto& [name, encryption] : checks) {
        SCOPED_TRACE(name);
        if (FileState(0).result == invFName) {
            EXPECT_EQ(Open(0, name), (Outcome{resOk, "file open"}));
        }
        EXPECT_EQ(Close(0), (Outcome{resOk, "file closed"}));
        EXPECT_EQ(Call([&](auto r, auto t) { CheckAfile(0, name, r, t); }),
                  (Outcome{resOk, "File check ok"}));
        EXPECT_EQ(ReadParams(0, name).encryption, encryption);
    }

    // Delete, with no file open; then close.
    ASSERT_EQ(FileState(0).result, invFName);
    EXPECT_EQ(Call([](auto r, auto t) { DeleteAfile(0, "SpareBoa.PACK", r, t); }),
              (Outcome{resOk, "File deleted"}));
    EXPECT_EQ(Lines(Call([](auto r, auto t) { GetFileNames(0, r, t); }).text).at(3), "");
    EXPECT_EQ(Close(0), (Outcome{resOk, "file closed"}));
}

TEST_F(StationFlows, FileAndChipBlockTestsInEveryAreaAfterAProgrammingCycle) {
    UseSetting("1");
    Search(1);
    const std::string name = "DemoX128.PACK";
    ASSERT_EQ(ProgramDevice(0, name), (Outcome{progDone, "operation successful"}));
    // The Flash tests work at the last 512-byte boundary of the project's Flash, where the
    // image ends and the part's unprogrammed Flash goes on.
    const std::int32_t flashAddress = ReadParams(0, name).flashSize & ~0x1FF;

    FileBlockTest(0, name, UpFileBlockF, DownFileBlockF, flashAddress, 256, 0x55);
    FileBlockTest(0, name, UpFileBlockE, DownFileBlockE, 0, 16, 0x55);
    FileBlockTest(0, name, UpFileBlockU, DownFileBlockU, 0, 16, 0xBB);

    using Block = std::array<std::uint8_t, 256>;
    const auto rising = [](Block& a) {
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<std::uint8_t>(i);
    };
    ChipBlockTest(
        0, name,
        [&](std::uint8_t* buffer, auto r, auto t) { ReadBackChipF(0, buffer, flashAddress, r, t); },
        [&](std::uint8_t* buffer, auto r, auto t) {
            DownProgBlockF(0, buffer, flashAddress, r, t);
        },
        [](Block& a) { std::replace(a.begin(), a.end(), std::uint8_t{0xFF}, std::uint8_t{0x55}); },
        256);
    ChipBlockTest(
        0, name,
        [](std::uint8_t* buffer, auto r, auto t) { ReadBackChipE(0, buffer, 0, 16, r, t); },
        [](std::uint8_t* buffer, auto r, auto t) { DownProgBlockE(0, buffer, 0, 16, r, t); },
        rising, 16);
    // The user row was programmed by the cycle; a block written into it replaces it.
    ChipBlockTest(
        0, name, [](std::uint8_t* buffer, auto r, auto t) { ReadBackChipU(0, buffer, 0, r, t); },
        [](std::uint8_t* buffer, auto r, auto t) { DownProgBlockU(0, buffer, 0, r, t); }, rising,
        256);
}

TEST_F(StationFlows, FlashAndEEpromReadBacksAndTheFuseRead) {
    UseSetting("1");
    Search(1);
    const std::string name = "Demo328P.PACK";
    ASSERT_EQ(ProgramDevice(0, name), (Outcome{progDone, "operation successful"}));

    // Flash read-back: open step, close, parameters, open, then 256 bytes a block up to the
    // end of the project's Flash.
    const auto openStep = [&] {
        if (FileState(0).result == invFName) {
            EXPECT_EQ(Open(0, name).result, resOk);
        }
        EXPECT_EQ(Close(0), (Outcome{resOk, "file closed"}));
    };
    openStep();
    const ProjectValues values = ReadParams(0, name);
    EXPECT_EQ(values.encryption, "none");
    EXPECT_EQ(Open(0, name), (Outcome{resOk, "file open"}));
    const std::size_t blocks = (static_cast<std::size_t>(values.flashSize) + 255) / 256;
    EXPECT_EQ(blocks, 31u);  // 7822 bytes
    std::vector<std::uint8_t> readBack(blocks * 256);
    for (std::size_t i = 0; i < blocks; ++i) {
        EXPECT_EQ(Call([&](auto r, auto t) {
                      ReadBackChipF(0, readBack.data() + 256 * i,
                                    static_cast<std::int32_t>(256 * i), r, t);
                  }),
                  (Outcome{resOk, "resOK"}));
    }
    const Bytes flash = Demo(name).flash;
    EXPECT_EQ(Bytes(readBack.begin(), readBack.begin() + values.flashSize), flash);
    EXPECT_EQ(Bytes(readBack.begin() + values.flashSize, readBack.end()),
              Bytes(readBack.size() - flash.size(), 0xFF));

    // EEprom read-back: always 256 bytes from address 0.
    openStep();
    EXPECT_EQ(Open(0, name), (Outcome{resOk, "file open"}));
    std::array<std::uint8_t, 256> eeprom{};
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipE(0, eeprom.data(), 0, 256, r, t); }),
              (Outcome{resOk, "resOK"}));
    const Bytes image = Demo(name).eeprom;
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 190), image);

    // The fuse read: twelve selectors, lock bits twice; the cycle programmed F, H and E.
    EnsureFileOpen(0, name);
    const std::pair<char, std::int32_t> fuses[] = {
        {'L', 0xFF}, {'F', 0xFF}, {'H', 0xDA}, {'E', 0xFD}, {'I', 0xFF}, {'J', 0xFF},
        {'K', 0xFF}, {'L', 0xFF}, {'0', 0x9A}, {'1', 0x9B}, {'2', 0x9C}, {'3', 0x9D}};
    for (const auto& [selector, expected] : fuses) {
        std::int32_t value = -1;
        EXPECT_EQ(Call([&](auto r, auto t) {
                      GetFuses(0, static_cast<std::int32_t>(selector), &value, r, t);
                  }).result,
                  resOk)
            << selector;
        EXPECT_EQ(value, expected) << selector;
    }
}

TEST_F(StationFlows, ADemoCycleLastsLongEnoughToWatch) {
    UseSetting("1");
    Search(1);
    struct Case {
        const char* name;
        int minFlashPolls;  // the station's gauge restarts after 16 Flash polls
    };
    for (const Case& c :
         {Case{"Demo328P.PACK", 10}, Case{"DemoX128.PACK", 17}, Case{"DemoSecu.ENU", 4}}) {
        SCOPED_TRACE(c.name);
        Close(0);
        ASSERT_EQ(Open(0, c.name).result, resOk);
        const Millis start = clock_->Elapsed();
        ASSERT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }).result, resOk);
        std::map<std::int32_t, int> polls;
        EXPECT_EQ(PollCycle(0, &polls), (Outcome{progDone, "operation successful"}));
        const Millis took = clock_->Elapsed() - start;
        EXPECT_GE(took, Millis{1000});
        EXPECT_LE(took, Millis{6000});
        EXPECT_GE(polls[prgFlash], c.minFlashPolls);
        EXPECT_GE(polls[eraChip], 1);
    }
}

TEST_F(StationFlows, ALongEraseShowsAsSoonAsItBegins) {
    UseBench(R"([{"timing":{"erase_ms":1500}}])");
    ASSERT_EQ(Open(0, "Demo328P.PACK").result, resOk);
    ASSERT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }).result, resOk);
    clock_->SleepFor(Millis{100});
    EXPECT_EQ(Call([](auto r, auto t) { GetProgStatus(0, r, t); }),
              (Outcome{eraChip, "erase Chip"}));
    clock_->SleepFor(Millis{1450});
    EXPECT_EQ(Call([](auto r, auto t) { GetProgStatus(0, r, t); }),
              (Outcome{prgFlash, "prog Flash"}));
}

}  // namespace
}  // namespace tavox::sim::test

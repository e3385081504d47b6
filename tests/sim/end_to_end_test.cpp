// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One programmer's working day through the public interface: search, check, card files,
// download of a packed HEX image, programming, read-back, verify, overwrite, parameters,
// fuses and voltage.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>

#include "end_to_end_fixture.h"
#include "hex_image.h"
#include "pack_options.h"
#include "sim/demo_projects.h"

namespace tavox::sim::test {
namespace {

// Takes virtual programmers through complete jobs by the exported C functions and compares both
// the result code and the text of the calls. A test first chooses its programmers, with UseSetting
// followed by AbortAll or with UseBench, which searches by itself. It then opens a card file on
// channel 0, because programming and block calls work with the open project. Cycles are only
// started by their call; PollToEnd follows them to the end before the chip is read back. Card and
// chip keep their contents between calls, so the order of steps within a test matters.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", at);
        // Only text closed by CR LF counts, and empty entries are kept: "A\r\n\r\nB" gives "A" and
        // "", while B is dropped.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Each test gets its own images and freshly written HEX files, but the folder is the same for all
// of them, so files of an earlier test may still lie there.
class Workday : public EndToEnd {
  protected:
    Workday() {
        std::filesystem::create_directories(dir_);
        flash_.resize(1000);
        for (std::size_t i = 0; i < flash_.size(); ++i) {
            // The shifted term makes the 256-byte blocks differ: byte 0 is 7, while byte 256 is 7
            // ^ 1 = 6. Without it the blocks would be equal, and a swapped or repeated one would
            // go unnoticed.
            flash_[i] = static_cast<std::uint8_t>((i * 31 + 7) ^ (i >> 8));
        }
        eeprom_.assign(100, 0);
        // The values run from 200 down to 101, so none equals the 0xFF of an erased cell.
        for (std::size_t i = 0; i < eeprom_.size(); ++i)
            eeprom_[i] = static_cast<std::uint8_t>(200 - i);
        // EXPECT rather than ASSERT, since a constructor cannot use the fatal form, which returns
        // from the function.
        EXPECT_TRUE(WriteIntelHex(dir_ / "board.hex", flash_));
        EXPECT_TRUE(WriteIntelHex(dir_ / "board_ee.hex", eeprom_));
    }

    // "Line Board.pack", packed from the HEX files the way tavox-simpack does.
    std::filesystem::path PackLineBoard() {
        // The first test finds these options again in the project's parameters, there in the
        // programmer's wording: "20MHz" becomes "20 MHz", "jtag" becomes "JTAG" and "5:100"
        // becomes 5.00V with max 100mA. A change here needs the same change there.
        PackOptions o;
        o.flashHex = dir_ / "board.hex";
        o.eepromHex = dir_ / "board_ee.hex";
        o.name = "Line Board";
        o.cpu = "ATmega644P";
        o.clock = "20MHz";
        o.interface = "jtag";
        o.supply = "5:100";
        o.autoRelease = true;
        o.created = "2023-11-05 14:20:10";
        o.output = dir_ / "Line Board.pack";
        std::string error;
        const std::optional<Project> p = BuildProject(o, error);
        EXPECT_TRUE(p) << error;
        const Bytes file = PackProject(*p);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller hands the path on.
        std::ofstream(o.output, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return o.output;
    }

    // Reads whole blocks of 256 bytes, so the image is rounded up: for 1000 bytes it makes four
    // calls and returns 1024. A caller that wants the exact length has to cut the result. The
    // address of a failing block is added to the message.
    Bytes ReadBackFlash(int channel, std::size_t bytes) {
        Bytes image;
        for (std::size_t at = 0; at < bytes; at += 256) {
            std::uint8_t block[256];
            const Outcome o = Call([&](auto r, auto t) {
                ReadBackChipF(channel, block, static_cast<std::int32_t>(at), r, t);
            });
            EXPECT_EQ(o, (Outcome{resOk, "resOK"})) << at;
            image.insert(image.end(), block, block + 256);
        }
        return image;
    }

    std::filesystem::path dir_ = std::filesystem::path(testing::TempDir()) / "workday";
    Bytes flash_, eeprom_;
};

TEST_F(Workday, FromSearchToAProgrammedAndCheckedChip) {
    UseSetting("3");
    AbortAll();
    // Preset to a value no search can give, so that a count left unwritten is noticed.
    std::int32_t count = -1;
    std::vector<char> ids(TAVOX_TEXT_MAX + 1);
    GetProgIDs(&count, ids.data());
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(ids.data()), "5A170001\r\n5A170002\r\n5A170003\r\n");

    // The channel is initialised before the other calls use it.
    EXPECT_EQ(Call([](auto r, auto t) { InitChannel(0, r, t); }), (Outcome{progFound, "prog OK"}));
    EXPECT_EQ(Call([](auto r, auto t) { CheckProgrammer(0, r, t); }),
              (Outcome{MMCok, "Tavo at Port 5A170001"}));
    Outcome files = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    EXPECT_EQ(files.result, resOk);
    std::vector<std::string> names = Lines(files.text);
    // The list has 15 lines although the card holds three files. The fourth is empty, which is why
    // Lines must keep empty entries.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU", ""}));

    // Download: the card name comes from the PC name, without blanks, cut to eight characters.
    const std::string path = PackLineBoard().string();
    EXPECT_EQ(Call([&](auto r, auto t) { DownloadFile(0, path.c_str(), r, t); }),
              (Outcome{resOk, "ok"}));
    files = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    // "Line Board" without its blank has nine characters and loses the last one. The file takes
    // the first free place, index 3, right behind the demo projects.
    EXPECT_EQ(Lines(files.text).at(3), "LineBoar.PACK");
    EXPECT_EQ(Call([](auto r, auto t) { CheckAfile(0, "LineBoar.PACK", r, t); }),
              (Outcome{resOk, "File check ok"}));

    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "LineBoar.PACK", r, t); }),
              (Outcome{resOk, "file open"}));
    EXPECT_EQ(Call([](auto r, auto t) { GetFileState(0, r, t); }),
              (Outcome{resOk, "LineBoar.PACK"}));
    // This answer only says that the cycle has started; its result comes from the status calls in
    // PollToEnd.
    EXPECT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }), (Outcome{resOk, "programming"}));
    Outcome end;
    const std::vector<std::int32_t> phases = PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));
    // PollToEnd samples every 100 ms and notes each change of code, so a phase has to last long
    // enough to be seen. Only the presence of the three phases is checked, not their order.
    EXPECT_NE(std::find(phases.begin(), phases.end(), eraChip), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), prgFlash), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), prgEEp), phases.end());

    // The chip holds exactly the HEX image, erased beyond it.
    const Bytes chip = ReadBackFlash(0, 1024);
    EXPECT_EQ(Bytes(chip.begin(), chip.begin() + 1000), flash_);
    // 1000 image bytes and 24 erased ones fill the four blocks read.
    EXPECT_EQ(Bytes(chip.begin() + 1000, chip.end()), Bytes(24, 0xFF));
    std::uint8_t ee[100];
    // Unlike the Flash read-back with its fixed block of 256 bytes, this call takes the number of
    // bytes.
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipE(0, ee, 0, 100, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(ee, ee + 100), eeprom_);

    EXPECT_EQ(Call([](auto r, auto t) { VerifyDevice(0, r, t); }), (Outcome{resOk, "verifying"}));
    PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));

    // An overwrite block (a serial number) lands at its address in the next device.
    const std::uint8_t serial[4] = {0x20, 0x24, 0x00, 0x01};
    // 0x1FC to 0x1FF are the last four bytes of the second 256-byte block, well inside the image,
    // so the length of the data stays 1000.
    EXPECT_EQ(Call([&](auto r, auto t) { DownOverBlockF(0, serial, 0x1FC, 4, r, t); }),
              (Outcome{resOk, "ok"}));
    // The chip still holds the first image. The cycle can run again because it erases, as the
    // eraChip phase above shows; ProgFlash alone would refuse a chip that is not empty.
    EXPECT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }), (Outcome{resOk, "programming"}));
    PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));
    // Only the four serial bytes may differ from the packed image.
    Bytes expected = flash_;
    std::copy(serial, serial + 4, expected.begin() + 0x1FC);
    const Bytes second = ReadBackFlash(0, 1024);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 1000), expected);

    // The parameters it was packed with.
    const Outcome params = Call([](auto r, auto t) { GetProjParams(0, "LineBoar.PACK", r, t); });
    EXPECT_EQ(params.result, resOk);
    const std::vector<std::string> lines = Lines(params.text);
    // The parameters are told apart by their position alone, so the count is checked before any
    // line is indexed.
    ASSERT_EQ(lines.size(), 12u) << params.text;
    EXPECT_EQ(lines[0], "Line Board");
    EXPECT_EQ(lines[1].substr(0, 5), "2023.");
    EXPECT_EQ(lines[3], "ATmega644P");
    EXPECT_EQ(lines[4], "20 MHz");
    // The sizes are those of the data in the HEX files, not of the part's memories.
    EXPECT_EQ(lines[5], "1000 bytes");
    EXPECT_EQ(lines[6], "100 bytes");
    EXPECT_EQ(lines[7], "none");
    EXPECT_EQ(lines[8], "yes");
    EXPECT_EQ(lines[9], "JTAG");
    EXPECT_EQ(lines[10], "none");
    EXPECT_EQ(lines[11], "Tavo  5.00V  max 100mA");

    // The chip's fuse and calibration bytes, and the supply the project gives it.
    const std::pair<char, const char*> fuses[] = {
        {'F', "62"}, {'H', "D9"}, {'L', "FF"}, {'0', "9A"}};
    // Each byte comes back twice, as hexadecimal text and as a number, and both must agree: "62"
    // is 98.
    for (const auto& [selector, hex] : fuses) {
        std::int32_t value = -1;
        const Outcome o = Call([&](auto r, auto t) {
            GetFuses(0, static_cast<std::uint32_t>(selector), &value, r, t);
        });
        EXPECT_EQ(o, (Outcome{resOk, hex})) << selector;
        EXPECT_EQ(value, std::stoi(hex, nullptr, 16));
    }
    // The number counts hundredths of a volt, the text whole volts: 500 and "5" are the same
    // supply.
    std::int32_t volts = -1;
    EXPECT_EQ(Call([&](auto r, auto t) { GetTargVolt(0, &volts, r, t); }), (Outcome{resOk, "5"}));
    EXPECT_EQ(volts, 500);

    EXPECT_EQ(Call([](auto r, auto t) { ReleaseTarget(0, r, t); }),
              (Outcome{resOk, "target release"}));
    EXPECT_EQ(Call([](auto r, auto t) { CloseAfile(0, r, t); }), (Outcome{resOk, "file closed"}));
    // With no file open the state call reports invFName, although the closing itself went well.
    EXPECT_EQ(Call([](auto r, auto t) { GetFileState(0, r, t); }),
              (Outcome{invFName, "file closed"}));
    // The file is closed before it is deleted.
    EXPECT_EQ(Call([](auto r, auto t) { DeleteAfile(0, "LineBoar.PACK", r, t); }),
              (Outcome{resOk, "File deleted"}));
}

TEST_F(Workday, FileBlocksAndTheEncryptedProject) {
    UseSetting("1");
    AbortAll();
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "DemoX128.PACK", r, t); }),
              (Outcome{resOk, "file open"}));
    const std::uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // This writes to the project on the card, not to the chip. The read that follows proves the
    // file's copy only; the chip gets the row from ProgUsrRow.
    EXPECT_EQ(Call([&](auto r, auto t) { DownFileBlockU(0, row, 16, 8, r, t); }),
              (Outcome{resOk, "ok"}));
    // Zeroed, so a call that reports success without filling the buffer cannot match the row.
    std::uint8_t back[8] = {};
    EXPECT_EQ(Call([&](auto r, auto t) { UpFileBlockU(0, back, 16, 8, r, t); }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Bytes(back, back + 8), Bytes(row, row + 8));
    EXPECT_EQ(Call([](auto r, auto t) { ProgUsrRow(0, r, t); }), (Outcome{resOk, "prog UsrRow"}));
    Outcome end;
    const std::vector<std::int32_t> phases = PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));
    EXPECT_NE(std::find(phases.begin(), phases.end(), prgUsrRow), phases.end());
    std::uint8_t chipRow[256];
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipU(0, chipRow, 0, r, t); }),
              (Outcome{resOk, "resOK"}));
    // The file's offset 16 is also the offset in the chip's user row, so the eight bytes are at 16
    // to 23 of the block.
    EXPECT_EQ(Bytes(chipRow + 16, chipRow + 24), Bytes(row, row + 8));

    // An encrypted project keeps its data to itself.
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "DemoSecu.ENU", r, t); }),
              (Outcome{resOk, "file open"}));
    // Three ways to the data are refused, each in its own manner: writing to the file gives the
    // Flash download error, reading from it a general file error, and reading the chip back the
    // same code with another text.
    EXPECT_EQ(Call([&](auto r, auto t) { DownFileBlockF(0, row, 0, 8, r, t); }),
              (Outcome{dwnLoadErrF, "file is encrypted"}));
    EXPECT_EQ(Call([&](auto r, auto t) { UpFileBlockE(0, back, 0, 8, r, t); }),
              (Outcome{FileErr, "File error"}));
    std::uint8_t block[256];
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipF(0, block, 0, r, t); }),
              (Outcome{FileErr, "file encrypted"}));
    const Outcome params = Call([](auto r, auto t) { GetProjParams(0, "DemoSecu.ENU", r, t); });
    EXPECT_EQ(Lines(params.text).at(10), "AES+PWD");
}

// The protection query names no file; whatever file was checked or opened before, a file's
// parameters show its own protection.
TEST_F(Workday, ParametersShowTheProtectionOfTheFileAskedAbout) {
    UseSetting("1");
    AbortAll();
    const auto encryption = [this](const char* file) {
        return Lines(Call([file](auto r, auto t) { GetProjParams(0, file, r, t); }).text).at(10);
    };
    // With the encrypted file open, a plain one must still show "none". The second half turns this
    // round, so an answer taken from the open file fails in one of the two directions.
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "DemoSecu.ENU", r, t); }),
              (Outcome{resOk, "file open"}));
    EXPECT_EQ(encryption("Demo328P.PACK"), "none");
    EXPECT_EQ(encryption("DemoSecu.ENU"), "AES+PWD");
    EXPECT_EQ(encryption("DemoX128.PACK"), "none");
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }),
              (Outcome{resOk, "file open"}));
    EXPECT_EQ(encryption("DemoSecu.ENU"), "AES+PWD");
}

// The steps build on each other: a new chip is empty, direct blocks fill it, a second write fails,
// and an erase makes it ready for ProgFlash.
TEST_F(Workday, EraseBlankCheckAndDirectBlocks) {
    UseSetting("1");
    AbortAll();
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }),
              (Outcome{resOk, "file open"}));
    EXPECT_EQ(Call([](auto r, auto t) { CheckDevice(0, r, t); }), (Outcome{resOk, "empty"}));
    std::uint8_t data[256];
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<std::uint8_t>(255 - i);
    // Direct blocks go into the chip at once, without a cycle to poll, so the blank check below
    // already fails.
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockF(0, data, 0x400, r, t); }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockE(0, data, 0x10, 16, r, t); }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Call([](auto r, auto t) { CheckDevice(0, r, t); }),
              (Outcome{NotEmptyErr, "not empty"}));
    std::uint8_t back[256];
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipF(0, back, 0x400, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(back, back + 256), Bytes(data, data + 256));
    // Programming Flash again without an erase does not verify.
    std::uint8_t other[256];
    // Programming Flash can clear bits but not set them. The last byte on the chip is 0 and cannot
    // become 0x5A, so the verify has to fail.
    std::fill(other, other + 256, 0x5A);
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockF(0, other, 0x400, r, t); }),
              (Outcome{VerifyErr, "verify error"}));
    EXPECT_EQ(Call([](auto r, auto t) { EraseDevice(0, r, t); }), (Outcome{resOk, "chip erased"}));
    EXPECT_EQ(Call([](auto r, auto t) { CheckDevice(0, r, t); }), (Outcome{resOk, "empty"}));
    // ProgFlash does not erase by itself, so the erase above is needed. It starts a cycle, and its
    // result comes from PollToEnd.
    EXPECT_EQ(Call([](auto r, auto t) { ProgFlash(0, r, t); }), (Outcome{resOk, "prog Flash"}));
    Outcome end;
    PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));
    // On a chip with data the call is refused at once, and there is no cycle to follow.
    EXPECT_EQ(Call([](auto r, auto t) { ProgFlash(0, r, t); }),
              (Outcome{NotEmptyErr, "device not empty"}));
    // The fuses have a call of their own. The H byte reads DA afterwards, while the first test,
    // which never calls ProgFuses, reads D9.
    EXPECT_EQ(Call([](auto r, auto t) { ProgFuses(0, r, t); }),
              (Outcome{resOk, "fuses programmed"}));
    std::int32_t value = -1;
    EXPECT_EQ(Call([&](auto r, auto t) { GetFuses(0, 'H', &value, r, t); }),
              (Outcome{resOk, "DA"}));
    // The other two kinds of erase answer with the same code and text as EraseDevice.
    EXPECT_EQ(Call([](auto r, auto t) { EraseDeviceX(0, r, t); }), (Outcome{resOk, "chip erased"}));
    EXPECT_EQ(Call([](auto r, auto t) { EraseDeviceUsr(0, r, t); }),
              (Outcome{resOk, "chip erased"}));
}

// The programmer has the whole part behind it: blocks reach past the end of the project's
// image into the part's unprogrammed Flash, but not past the part.
TEST_F(Workday, BlocksReachPastTheImageIntoThePartsFlash) {
    UseSetting("1");
    AbortAll();
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }),
              (Outcome{resOk, "file open"}));
    const Bytes image = DemoProjects().at(0).second.flash;  // 7822 bytes
    std::uint8_t block[256];
    // The block starts at 7680 = 30 * 256 and runs across the end of the image: 7822 - 7680 = 142
    // bytes of data, then 114 erased ones.
    EXPECT_EQ(Call([&](auto r, auto t) { UpFileBlockF(0, block, 7680, 256, r, t); }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Bytes(block, block + 142), Bytes(image.begin() + 7680, image.end()));
    EXPECT_EQ(Bytes(block + 142, block + 256), Bytes(114, 0xFF));

    // A marker past the image is programmed with the project.
    const std::string marker = "Flash Overwrite";
    EXPECT_EQ(Call([&](auto r, auto t) {
                  // The marker has no terminating zero on the chip: its size is 15, so it covers
                  // 7900 to 7914.
                  DownOverBlockF(0, reinterpret_cast<const std::uint8_t*>(marker.data()), 7900,
                                 static_cast<std::int32_t>(marker.size()), r, t);
              }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }), (Outcome{resOk, "programming"}));
    Outcome end;
    PollToEnd(0, &end);
    EXPECT_EQ(end, (Outcome{progDone, "operation successful"}));
    EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipF(0, block, 7680, r, t); }),
              (Outcome{resOk, "resOK"}));
    EXPECT_EQ(Bytes(block, block + 142), Bytes(image.begin() + 7680, image.end()));
    // The marker starts 7900 - 7680 = 220 bytes into the block. The 78 bytes between the image and
    // the marker stay erased.
    EXPECT_EQ(Bytes(block + 142, block + 220), Bytes(78, 0xFF));
    EXPECT_EQ(std::string(block + 220, block + 235), marker);

    // A byte written into the file past its image makes the project's Flash longer.
    const std::uint8_t one = 0x55;
    EXPECT_EQ(Call([&](auto r, auto t) { DownFileBlockF(0, &one, 8000, 1, r, t); }),
              (Outcome{resOk, "ok"}));
    const Outcome params = Call([](auto r, auto t) { GetProjParams(0, "Demo328P.PACK", r, t); });
    // The length follows from the highest address written, 8000 + 1; the gap behind the old image
    // of 7822 bytes counts as data.
    EXPECT_EQ(Lines(params.text).at(5), "8001 bytes");

    // The part, an ATmega328P, ends at 32 KiB.
    EXPECT_EQ(Call([&](auto r, auto t) { UpFileBlockF(0, block, 32768 - 128, 256, r, t); }),
              (Outcome{dwnLoadErrF, "communication error"}));
}

// The chip in the socket is the part the open project names: its memories end where the
// part's do, and a block beyond them fails as the programmer reports it.
TEST_F(Workday, TheChipHasTheMemoriesOfTheProjectsPart) {
    UseSetting("1");
    AbortAll();
    // One access to one memory. The start address alone does not decide the result, since the
    // length depends on the area.
    struct Case {
        const char* project;
        char area;  // 'F' a Flash block, 'E' 8 EEprom bytes, 'U' a user row block, 'O' an
                    // overwrite of 4 EEprom bytes, 'R' a Flash read-back
        std::int32_t address;
        Outcome expected;
    };
    const Outcome ok{resOk, "ok"};
    // The cases sit on both sides of each memory's end. Eight EEprom bytes at 1020 would end at
    // 1028 and fail, while an overwrite of four ends at exactly 1024 and passes. A Flash block at
    // 32640 reaches 128 bytes past the end and is refused, yet a read-back from there succeeds.
    // Address 40000 fails on the small part and works on the large one, so the size must follow
    // the project opened.
    const Case cases[] = {
        // ATmega328P: 32 KiB of Flash, 1 KiB of EEprom, no user row
        {"Demo328P.PACK", 'F', 40000, {dwnLoadErrF, "communication error"}},
        {"Demo328P.PACK", 'F', 32768 - 256, ok},
        {"Demo328P.PACK", 'F', 32768 - 128, {dwnLoadErrF, "communication error"}},
        {"Demo328P.PACK", 'R', 32768 - 128, {resOk, "resOK"}},  // erased past the end
        {"Demo328P.PACK", 'R', 32768, {dwnLoadErrF, "checksum error"}},
        {"Demo328P.PACK", 'E', 1024 - 8, ok},
        {"Demo328P.PACK", 'E', 1024 - 4, {dwnLoadErrE, "communication error"}},
        {"Demo328P.PACK", 'O', 1024 - 4, ok},
        {"Demo328P.PACK", 'O', 1024, {progTimeOutErr, "communication error"}},
        {"Demo328P.PACK", 'U', 0, {dwnLoadErrU, "communication error"}},
        // ATxmega128A1: 136 KiB of Flash with its boot section, 2 KiB of EEprom, 512 bytes of
        // user row
        {"DemoX128.PACK", 'F', 40000, ok},
        {"DemoX128.PACK", 'F', 136 * 1024 - 256, ok},
        {"DemoX128.PACK", 'F', 136 * 1024, {dwnLoadErrF, "communication error"}},
        {"DemoX128.PACK", 'E', 2048 - 8, ok},
        {"DemoX128.PACK", 'U', 256, ok},
        {"DemoX128.PACK", 'U', 512, {dwnLoadErrU, "communication error"}},
    };
    std::uint8_t data[256];
    std::fill(data, data + 256, 0x3C);
    for (const Case& c : cases) {
        // Opening comes first in each round, because the project named in it decides the sizes of
        // the chip.
        EXPECT_EQ(Call([&](auto r, auto t) { OpenAfile(0, c.project, r, t); }).result, resOk);
        Outcome got;
        switch (c.area) {
            case 'F':
                got = Call([&](auto r, auto t) { DownProgBlockF(0, data, c.address, r, t); });
                break;
            case 'E':
                got = Call([&](auto r, auto t) { DownProgBlockE(0, data, c.address, 8, r, t); });
                break;
            case 'U':
                got = Call([&](auto r, auto t) { DownProgBlockU(0, data, c.address, r, t); });
                break;
            case 'O':
                got = Call([&](auto r, auto t) { DownOverBlockE(0, data, c.address, 4, r, t); });
                break;
            default:
                got = Call([&](auto r, auto t) { ReadBackChipF(0, data, c.address, r, t); });
                // The read-back has replaced the pattern, and the cases that follow write from the
                // same buffer.
                std::fill(data, data + 256, 0x3C);
                break;
        }
        EXPECT_EQ(got, c.expected) << c.project << " " << c.area << " " << c.address;
        // The next case then finds an erased chip. The erase comes before the close, while the
        // project is still open.
        EXPECT_EQ(Call([](auto r, auto t) { EraseDevice(0, r, t); }).result, resOk);
        Call([](auto r, auto t) { CloseAfile(0, r, t); });
    }
}

// A project with more Flash than its part has cannot be opened: the programmer finds it invalid.
TEST_F(Workday, AProjectLargerThanItsPartIsInvalid) {
    // A demo project that opens normally, changed only in its name and its Flash, so the size is
    // what makes it invalid: 40000 bytes against the part's 32768.
    Project big = DemoProjects().at(0).second;  // an ATmega328P's
    big.params.name = "Too Big";
    big.flash.assign(40000, 0x5A);
    const std::filesystem::path path = dir_ / "TooBig.pack";
    const Bytes file = PackProject(big);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // The path goes into the JSON text as it is, so it must not contain a quote or a backslash.
    // UseBench also does the search, hence no AbortAll here.
    UseBench(R"([{"card": {"files": [")" + path.string() + R"("]}}])");
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "TooBig.PACK", r, t); }),
              (Outcome{invFile, "invalide file"}));
    // The demo projects are on this card too, and the refused file does not keep the channel from
    // opening one of them.
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }).result, resOk);
}

// A bench that gives the chip's sizes keeps them whatever the project names.
TEST_F(Workday, TheBenchsMemorySizesStand) {
    // One size is larger than the ATmega328P's and one is smaller, so both directions show: 40000
    // lies beyond the part's 32768 but fits here, and EEprom address 512 would fit the part's 1024
    // but is the first one past the end here.
    UseBench(R"([{"target": {"flash_size": 65536, "eeprom_size": 512}}])");
    EXPECT_EQ(Call([](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }).result, resOk);
    std::uint8_t data[256] = {};
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockF(0, data, 40000, r, t); }),
              (Outcome{resOk, "ok"}));
    EXPECT_EQ(Call([&](auto r, auto t) { DownProgBlockE(0, data, 512, 1, r, t); }),
              (Outcome{dwnLoadErrE, "communication error"}));
}

// A bench's card files: those of a card folder carry the day they were written, and a file
// whose name the card cannot hold gets the short name a download would give it.
TEST_F(Workday, BenchCardFilesKeepTheirDayAndGetACardName) {
    const std::filesystem::path folder = dir_ / "card";
    // The folder outlives a test run, and a leftover file would shift the names that are checked
    // by position.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path packed = PackLineBoard();  // "Line Board.pack"
    std::filesystem::copy_file(packed, folder / "Folder.PACK");
    std::tm written{};
    // tm counts years from 1900 and months from 0, so this is 1 June 2023. Noon is far enough from
    // midnight that an hour of summer time cannot change the day.
    written.tm_year = 2023 - 1900;
    written.tm_mon = 5;
    written.tm_mday = 1;
    written.tm_hour = 12;
    // A negative value lets mktime find out whether summer time applies.
    written.tm_isdst = -1;
    const std::time_t when = std::mktime(&written);
    // The file clock may count from another epoch than the system clock, so the time has to be
    // converted.
    std::filesystem::last_write_time(
        folder / "Folder.PACK",
        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));

    // Without the demo projects the two files come first in the list, the folder's before the one
    // named singly.
    UseBench(R"([{"card":{"folder":")" + folder.string() + R"(","demo_projects":false,"files":[")" +
             packed.string() + R"("]}}])");
    std::int32_t count = -1;
    std::vector<char> ids(TAVOX_TEXT_MAX + 1);
    GetProgIDs(&count, ids.data());
    ASSERT_EQ(count, 1);
    const std::vector<std::string> names =
        Lines(Call([](auto r, auto t) { GetFileNames(0, r, t); }).text);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[0], "Folder.PACK");
    EXPECT_EQ(names[1], "LineBoar.PACK");

    char month[16] = {};
    // The month's name depends on the locale, so the expected text is made with strftime too; in
    // the C locale it is "Jun".
    std::strftime(month, sizeof month, "%b", &written);
    const Outcome params = Call([](auto r, auto t) { GetProjParams(0, "Folder.PACK", r, t); });
    ASSERT_EQ(params.result, resOk);
    EXPECT_EQ(Lines(params.text).at(2), std::string("2023.") + month + ".01");
    // The shortened name is more than a list entry: the file can be checked under it.
    EXPECT_EQ(Call([](auto r, auto t) { CheckAfile(0, "LineBoar.PACK", r, t); }),
              (Outcome{resOk, "File check ok"}));
}

}  // namespace
}  // namespace tavox::sim::test

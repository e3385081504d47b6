// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The project format: what is packed comes back, and a damaged file is refused, never misread.
#include <gtest/gtest.h>

#include <functional>

#include "sim/bytes.h"
#include "sim/demo_projects.h"
#include "sim/param_record.h"
#include "sim/project.h"

namespace tavox::sim {
namespace {

// Packs a sample project and unpacks it again, feeds damaged files to UnpackProject, and reads the
// parameter record at fixed offsets. Sample takes the second demo project and sets the options
// that the tests look for afterwards. Resealed renews the size and checksum of a file after a
// deliberate change, so that a refusal comes from the changed field and not from a stale seal.
Project Sample() {
    Project p = DemoProjects().at(1).second;
    p.params.encryption = Encryption::AesPwdQnt;
    p.params.autoRelease = true;
    p.params.deviceLimit = 250;
    p.params.lockBits = 0xFC;
    // Bits 0 and 2 only, yet the round trip expects all six values back: the values of unselected
    // fuses are kept too.
    p.params.fuseMask = 0x05;
    // Six different values, so that a swapped position would show.
    p.params.fuses = {1, 2, 3, 4, 5, 6};
    return p;
}

TEST(ProjectFile, PackedProjectsComeBackUnchanged) {
    const Project p = Sample();
    const std::optional<Project> q = UnpackProject(PackProject(p));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->params.name, p.params.name);
    EXPECT_EQ(q->params.cpu, p.params.cpu);
    EXPECT_EQ(q->params.signature, p.params.signature);
    EXPECT_EQ(q->params.flashPageSize, p.params.flashPageSize);
    EXPECT_EQ(q->params.clockHz, p.params.clockHz);
    EXPECT_EQ(q->params.iface, p.params.iface);
    EXPECT_EQ(q->params.supply, p.params.supply);
    EXPECT_EQ(q->params.autoRelease, true);
    EXPECT_EQ(q->params.encryption, Encryption::AesPwdQnt);
    EXPECT_EQ(q->params.deviceLimit, 250u);
    EXPECT_EQ(q->params.created, p.params.created);
    EXPECT_EQ(q->params.fuseMask, 0x05);
    EXPECT_EQ(q->params.fuses, p.params.fuses);
    EXPECT_EQ(q->params.lockBits, std::optional<std::uint8_t>(0xFC));
    EXPECT_EQ(q->flash, p.flash);
    EXPECT_EQ(q->eeprom, p.eeprom);
    EXPECT_EQ(q->userRow, p.userRow);
    // The size a packed file states about itself must equal its real length.
    EXPECT_EQ(AnnouncedSize(PackProject(p)), PackProject(p).size());
}

// Changes a header byte and seals the file again, so that only the change is wrong.
Bytes Resealed(Bytes file, const std::function<void(Bytes&)>& change) {
    // Works on a copy, since the file is passed by value; the caller's good file stays usable for
    // the next case.
    change(file);
    Put32(file, 12, static_cast<std::uint32_t>(file.size()));
    // The checksum at offset 16 covers everything from byte 20 on, so it must be computed after
    // the change. Bytes 0 to 19, such as the magic and the version at 8, lie outside it.
    Put32(file, 16, Crc32(std::span(file).subspan(20)));
    return file;
}

TEST(ProjectFile, DamagedFilesAreRefused) {
    const Bytes good = PackProject(Sample());
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes flipped = good;
    // Not resealed: byte 200 lies in the range of the checksum, which no longer matches after the
    // flip.
    flipped[200] ^= 0x01;
    // The first four cases break the length or the checksum, the others a single field under a
    // valid seal. The name's length byte is at 64 and the CPU name's at 79, which leaves 14
    // characters between them, so 15 is one too many.
    const Case cases[] = {
        {"empty", {}},
        {"header only in part", Bytes(good.begin(), good.begin() + 100)},
        {"cut short", Bytes(good.begin(), good.end() - 1)},
        {"a data byte changed", flipped},
        {"no magic", Resealed(good, [](Bytes& f) { f[0] = 'X'; })},
        {"another version", Resealed(good, [](Bytes& f) { f[8] = 2; })},
        {"images longer than the file", Resealed(good, [](Bytes& f) { Put32(f, 52, 0x7FFFFFFF); })},
        {"user row too long", Resealed(good, [](Bytes& f) { Put16(f, 60, 2000); })},
        {"name too long", Resealed(good, [](Bytes& f) { f[64] = 15; })},
        {"CPU name too long", Resealed(good, [](Bytes& f) { f[79] = 200; })},
        {"unknown interface", Resealed(good, [](Bytes& f) { f[20] = 4; })},
        {"unknown protection", Resealed(good, [](Bytes& f) { f[21] = 2; })},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(UnpackProject(c.file, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(ProjectFile, ParameterRecordFieldsSitAtTheirOffsets) {
    const Project p = Sample();
    // The last field is the 16-bit supply at 189, which fills bytes 189 and 190 and so gives the
    // record its 191 bytes.
    const Bytes r = BuildParamRecord(p, {4567800, 7});
    ASSERT_EQ(r.size(), 191u);
    EXPECT_EQ(r[2], p.params.name.size());
    EXPECT_EQ(Get32(r, 17), p.params.created);
    EXPECT_EQ(r[21], p.params.cpu.size());
    EXPECT_EQ(Get32(r, 40), static_cast<std::uint32_t>(p.params.clockHz));
    // The user row's length is stored in units of four bytes: 32 bytes would read 8.
    EXPECT_EQ(r[44], p.userRow.size() / 4);
    EXPECT_EQ(r[49], 1);
    EXPECT_EQ(r[58], 1);
    EXPECT_EQ(r[59], 1);
    EXPECT_EQ(r[61], 1);
    EXPECT_EQ(Get32(r, 66), p.eeprom.size());
    EXPECT_EQ(Get32(r, 70), p.flash.size());
    EXPECT_EQ(Get32(r, 164), 4567800u);
    EXPECT_EQ(r[188], 2);
    EXPECT_EQ(Get16(r, 189), p.params.supply);
}

}  // namespace
}  // namespace tavox::sim

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file and chip block tests: a block read, changed, written and read again.
#include <array>

#include "block_tests.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

using Buffer = std::array<std::uint8_t, 256>;

// The bytes a test compares, and its texts.
struct TestRow {
    int count;
    const char* mismatch;
    const char* success;
};

constexpr std::array<TestRow, 3> kFileTests = {{
    {256, "File-Flash compare error", "File-Flash Up/Download test ok!"},
    {16, "EEprom compare error", "File-EEprom Up/Download test ok!"},
    {16, "File UserRow compare error", "File-UserRow Up/Download test ok!"},
}};

constexpr std::array<TestRow, 3> kChipTests = {{
    {256, "Flash compare error", "Flash Up/Download test ok!"},
    {16, "EEprom compare error", "EEprom Up/Download test ok!"},
    {256, "UserRow compare error", "UserRow Up/Download test ok!"},
}};

bool Same(const Buffer& a, const Buffer& b, int count) {
    return std::equal(a.begin(), a.begin() + count, b.begin());
}

}  // namespace

QCoro::Task<bool> BlockTests::OpenProject(int ch, QString name, Area area,
                                          bool hourglassOffOnUploadFailure) {
    co_await board_.EnsureFileOpen(ch, name);
    if (!co_await board_.ReadAreaParams(ch, name, area, hourglassOffOnUploadFailure)) {
        co_return false;
    }
    co_await board_.Lib(ch, [this, ch, &name] { return board_.library.OpenAfile(ch, name); });
    co_return true;
}

// ---- file block tests ----

QCoro::Task<> BlockTests::FileBlock(int ch, Area area) {
    const auto operation = board_.OpenOperation(ch, {.needsFile = true});
    if (!operation) {
        co_return;
    }
    Buffer a{};
    Buffer b{};
    if (!co_await OpenProject(ch, operation->File(), area, true)) {
        co_return;
    }

    const TestRow& row = kFileTests.at(static_cast<std::size_t>(area));
    const int address =
        area == Area::Flash ? FlashBlockAddress(board_.Panel(ch).Params.FlashSize) : 0;
    const int count = row.count;
    auto up = [this, ch, area, address, count](std::uint8_t* data) {
        return board_.library.UpFileBlock(ch, area, data, address, count);
    };
    Reply reply = co_await board_.Lib(ch, [&] { return up(a.data()); });
    if (reply.code == resOk) {
        a[0] = area == Area::UserRow ? 0xBB : 0x55;
        reply = co_await board_.Lib(
            ch, [&] { return board_.library.DownFileBlock(ch, area, a.data(), address, count); });
    }
    if (reply.code == resOk) {
        reply = co_await board_.Lib(ch, [&] { return up(b.data()); });
    }
    if (reply.code != resOk) {
        board_.SetStatus(Text(reply));
        board_.view.Beep();
        co_return;
    }
    if (!Same(a, b, count)) {
        board_.SetStatus(QLatin1String(row.mismatch));
        if (area != Area::Flash) {
            board_.view.Beep();
        }
        co_return;
    }
    board_.view.Beep();
    board_.SetStatus(QLatin1String(row.success));
}

// ---- chip block tests ----

QCoro::Task<> BlockTests::ChipBlock(int ch, Area area) {
    const auto operation = board_.OpenOperation(ch, {.needsFile = true});
    if (!operation) {
        co_return;
    }
    Buffer a{};
    Buffer b{};
    if (!co_await OpenProject(ch, operation->File(), area, area != Area::Flash)) {
        co_return;
    }

    const TestRow& row = kChipTests.at(static_cast<std::size_t>(area));
    const int address =
        area == Area::Flash ? FlashBlockAddress(board_.Panel(ch).Params.FlashSize) : 0;
    // A Flash or user row page is a whole page whatever the count; the EEprom test takes 16.
    const int count = row.count;
    auto read = [this, ch, area, address, count](std::uint8_t* data) {
        return board_.library.ReadBackChip(ch, area, data, address, count);
    };
    Reply reply = co_await board_.Lib(ch, [&] { return read(a.data()); });
    if (reply.code == resOk) {
        if (area == Area::Flash) {
            for (auto& byte : a) {
                if (byte == 0xFF) {
                    byte = 0x55;
                }
            }
        } else {
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = static_cast<std::uint8_t>(i);
            }
        }
        reply = co_await board_.Lib(
            ch, [&] { return board_.library.DownProgBlock(ch, area, a.data(), address, count); });
    }
    if (reply.code == resOk) {
        reply = co_await board_.Lib(ch, [&] { return read(b.data()); });
    }
    if (reply.code != resOk) {
        board_.SetStatus(Text(reply));
        board_.SetProgStatus(ch, Text(reply));
        board_.view.Beep();
        co_return;
    }
    if (!Same(a, b, count)) {
        board_.SetStatus(QLatin1String(row.mismatch));
        board_.view.Beep();
        co_return;
    }
    board_.SetProgStatus(ch, Text(reply));
    board_.SetStatus(QLatin1String(row.success));
    board_.view.Beep();
}

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station_fixture.h"

#include <fstream>

#include "sim/cpu_table.h"
#include "sim/project.h"
#include "tavoxlink.h"

namespace tavox::station::test {

// Each Busy answer uses up one count, so busyInits[0] = 2 gives two Busy replies on channel 0 and
// then the real call. Channels without an entry go straight to the library.
Reply TestLibrary::InitChannel(int ch) {
    auto it = busyInits.find(ch);
    if (it != busyInits.end() && it->second > 0) {
        --it->second;
        return Reply{progBusy, "Busy"};
    }
    return Library::InitChannel(ch);
}

// A set outcome replaces the download on every channel until it is reset, and the real call does
// not run at all.
Reply TestLibrary::DownloadFile(int ch, const QString& path, std::int32_t preset) {
    return download ? *download : Library::DownloadFile(ch, path, preset);
}

Reply TestLibrary::GetFileNames(int ch) {
    if (failFileNames.contains(ch)) {
        return Reply{progTimeOutErr, "time out"};
    }
    Reply names = Library::GetFileNames(ch);
    // Extracting removes the entry before the callback runs, so it fires once and may register
    // another for the same channel. The names were read beforehand, so nothing the callback
    // changes alters this reply. A channel in failFileNames returns earlier and keeps its
    // callback.
    if (const auto after = afterFileNames.extract(ch)) {
        after.mapped()();
    }
    return names;
}

StationTest::StationTest()
    : dir_(std::filesystem::path(testing::TempDir()) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    // Leftovers of an earlier run go first. Both folders exist before settings_ is built, so the
    // ini file can lie in bin, with config as the user folder.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "config");
    settings_ =
        std::make_unique<HintSetting>(QString::fromStdString((dir_ / "bin/tavostation").string()),
                                      QString::fromStdString((dir_ / "config").string()));
}

StationTest::~StationTest() {
    // The controller was built on the view, executor, library, settings and clock, so it goes
    // while they are all still alive.
    main_.reset();
}

std::string StationTest::Pack(const ProjectRecipe& recipe) {
    sim::Project p;
    const auto cpu = sim::FindCpu(recipe.cpu);
    EXPECT_TRUE(cpu.has_value()) << recipe.cpu;
    // "Alpha.pack" becomes "Alpha", cut to the longest name a project can hold.
    p.params.name = recipe.file.substr(0, recipe.file.find('.')).substr(0, sim::kProjectNameMax);
    p.params.cpu = recipe.cpu;
    p.params.signature = cpu->signature;
    p.params.flashPageSize = cpu->flashPageSize;
    p.params.clockHz = 16000000;
    p.params.iface = recipe.iface == "pdi" ? sim::Interface::Pdi : sim::Interface::Spi;
    p.params.encryption = recipe.encrypted ? sim::Encryption::AesPwd : sim::Encryption::None;
    p.flash.resize(static_cast<std::size_t>(recipe.flash));
    for (std::size_t i = 0; i < p.flash.size(); ++i) {
        // The bytes differ by position and wrap at 256: offset 0 holds 3, offset 36 holds 255,
        // offset 37 holds 6.
        p.flash[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    p.eeprom.assign(static_cast<std::size_t>(recipe.eeprom), 0x11);
    p.userRow.assign(static_cast<std::size_t>(recipe.userRow), 0x22);
    const sim::Bytes file = sim::PackProject(p);
    const std::filesystem::path path = dir_ / recipe.file;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path.string();
}

// Paths go into the JSON unescaped, so they must hold no quotes or backslashes. The extra text is
// raw JSON members without a leading comma, placed beside "card".
std::string StationTest::Programmer(const std::vector<std::string>& files,
                                    const std::string& extra) {
    std::string list;
    for (const auto& f : files) {
        list += (list.empty() ? "\"" : ",\"") + f + "\"";
    }
    std::string entry = R"({"card":{"demo_projects":false,"files":[)" + list + "]}";
    if (!extra.empty()) {
        entry += "," + extra;
    }
    return entry + "}";
}

void StationTest::Start(const std::string& programmers) {
    UseBench(programmers);
    main_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_, stationClock_);
    main_->Start();
}

void StationTest::StartReady(int count, const std::vector<std::string>& files) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ",") + Programmer(files);
    }
    Start("[" + list + "]");
}

void StationTest::Run(QCoro::Task<> task) {
    // On the immediate executor a handler finishes inside its call, so an unfinished task here
    // means it is waiting for something nobody will deliver.
    ASSERT_TRUE(task.isReady()) << "the handler waits for something";
}

void StationTest::Select(int ch, int index) {
    view_.panels.at(ch).selected = index;
    Run(main_->SelectCardFile(ch, index));
}

// Virtual time moves before each poll, so the result counts polls: 3 means 300 ms. At least one
// poll runs even if the timer is already off. The limit turns an endless cycle into a recorded
// failure instead of a hang.
int StationTest::PollUntilStopped(int maxTicks) {
    for (int tick = 1; tick <= maxTicks; ++tick) {
        clock_->SleepFor(Millis{100});
        Run(main_->PollCycles());
        if (!main_->Timer1Enabled()) {
            return tick;
        }
    }
    ADD_FAILURE() << "the poll did not stop";
    return maxTicks;
}

}  // namespace tavox::station::test

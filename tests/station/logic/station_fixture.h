// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's logic on virtual programmers: a bench of programmers, the logic on the immediate
// executor and the virtual clock, and a recording view.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "logic/immediate_executor.h"
#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "recording_view.h"

namespace tavox::station::test {

// The real library, except that InitChannel may be told to answer "Busy" a number of times and
// DownloadFile may be given an outcome the virtual programmer cannot produce.
class TestLibrary : public Library {
  public:
    Reply InitChannel(int ch) override;
    Reply DownloadFile(int ch, const QString& path, std::int32_t preset) override;
    Reply GetFileNames(int ch) override;
    std::map<int, int> busyInits;  // channel -> answers still to give
    std::set<int> failFileNames;   // channels whose file list cannot be read
    // Run once, right after the channel's file list has been read.
    std::map<int, std::function<void()>> afterFileNames;
    std::optional<Reply> download;
};

// The station's clock on the test's virtual clock: the poll's ticks move both.
class VirtualStationClock final : public StationClock {
  public:
    explicit VirtualStationClock(tavox::test::VirtualClock& clock) : clock_(clock) {}
    std::chrono::milliseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now());
    }

  private:
    tavox::test::VirtualClock& clock_;
};

// What a packed test project holds.
struct ProjectRecipe {
    std::string file;  // card file name, e.g. "Board.pack"
    int flash = 1000;
    int eeprom = 0;
    int userRow = 0;
    bool encrypted = false;
    std::string cpu = "ATmega328P";
    std::string iface = "spi";  // "pdi" for a user row
};

class StationTest : public sim::test::EndToEnd {
  protected:
    StationTest();
    ~StationTest() override;

    // Packs a project into the test's folder; its path.
    std::string Pack(const ProjectRecipe& recipe);
    // One programmer's bench entry with these card files (paths) and extra keys.
    static std::string Programmer(const std::vector<std::string>& files,
                                  const std::string& extra = {});
    // The bench (a JSON list of programmers), then the logic built and Start run.
    void Start(const std::string& programmers);
    // A programmer list of `count` ready programmers with the same card files.
    void StartReady(int count, const std::vector<std::string>& files);

    // Runs a handler that must end at once (the immediate executor).
    void Run(QCoro::Task<> task);
    void Search() { Run(main_->SearchProgrammers()); }
    // Selects entry `index` of panel ch's list as the operator would.
    void Select(int ch, int index);
    // Ticks the poll every 100 ms of virtual time until Timer1 stops; the ticks it took.
    int PollUntilStopped(int maxTicks = 5000);

    const TChannelPanel& Panel(int ch) const { return main_->Panel(ch); }
    ShownPanel& Shown(int ch) { return view_.panels.at(ch); }

    std::filesystem::path dir_;
    RecordingView view_;
    ImmediateExecutor executor_;
    TestLibrary library_;
    std::unique_ptr<HintSetting> settings_;
    VirtualStationClock stationClock_{*clock_};
    std::unique_ptr<TProgMain> main_;
};

}  // namespace tavox::station::test

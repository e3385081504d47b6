// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every operation with its programmer unplugged or gone silent at each step in turn: the call
// ends within its time bound with a valid outcome and no busy flag left, an unplugged and a
// silent programmer give the same outcome (the operations do not test their sends), and the
// next AbortAll finds the programmer again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "device_decorators.h"
#include "ordinal_calls.h"
#include "sim/sim_bus.h"
#include "virtual_clock.h"

namespace tavox::test {
namespace {

constexpr std::int32_t kUntouched = -77;

struct Outcome {
    std::int32_t result = kUntouched;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.result << " \"" << o.text << "\"";
}

// Ordinals that send to the programmer; GetProgStatus only reads what came, ClosePort,
// InitChannel and GetProgIDs send nothing.
std::vector<int> TalkingOrdinals() {
    std::vector<int> ordinals;
    for (const ExportedFunction& f : ExportedFunctions()) {
        if (f.ordinal != TAVOX_ORD_GetProgStatus && f.ordinal != TAVOX_ORD_ClosePort &&
            f.ordinal != TAVOX_ORD_InitChannel && f.ordinal != TAVOX_ORD_GetProgIDs)
            ordinals.push_back(f.ordinal);
    }
    return ordinals;
}

class FaultTable : public ::testing::TestWithParam<int> {
  protected:
    FaultTable() {
        auto plan = plan_;
        usb::SetBusForTesting(std::make_shared<WrappingBus>(
            sim::CreateBus("1"),
            [plan](auto inner, int) { return std::make_shared<FaultyDevice>(inner, plan); }));
        project_ = std::filesystem::path(testing::TempDir()) /
                   ("faults_" + std::to_string(::getpid())) / "Board.pack";
        std::filesystem::create_directories(project_.parent_path());
        std::ofstream out(project_, std::ios::binary);
        for (int i = 0; i < 300; ++i)
            out.put(static_cast<char>(i));
    }
    ~FaultTable() override {
        DropChannels();
        usb::SetBusForTesting(nullptr);
        std::filesystem::remove_all(project_.parent_path());
    }

    // A fresh search with the programmer answering, and the card's first project open.
    void Recover() {
        plan_->Disarm();
        // Plugging a programmer back in takes a while and boots it; here the same programmer
        // stays behind the fault, so give it the time in which it gives up a command cut short
        // (a call on an unplugged programmer no longer waits out its time-outs).
        clock_->SleepFor(Millis{6000});
        AbortAll();
        std::int32_t listed = -1;
        std::vector<char> text(TAVOX_TEXT_MAX);
        GetProgIDs(&listed, text.data());
        ASSERT_EQ(listed, 1) << "AbortAll did not find the programmer again";
        const Outcome init = Run(TAVOX_ORD_InitChannel);
        ASSERT_EQ(init.result, progFound) << init;
        if (file_.empty()) {
            const Outcome names = Run(TAVOX_ORD_GetFileNames);
            file_ = names.text.substr(0, names.text.find('\r'));
        }
        Run(TAVOX_ORD_DeleteAfile, "Board.PACK");  // the download's card name is free again
        Run(TAVOX_ORD_OpenAfile, file_);
        plan_->Disarm();
    }

    Outcome Run(int ordinal, const std::string& name = {}) {
        Outcome o;
        std::vector<char> text(TAVOX_TEXT_MAX + 32, '\x7e');
        text[0] = '\0';  // AbortAll writes no text
        std::vector<std::uint8_t> data(256, 0x5A);
        std::int32_t value = 0;
        const std::string path = project_.string();
        const std::string& fileName =
            name.empty() ? (ordinal == TAVOX_ORD_DownloadFile ? path : file_) : name;
        const bool small = ExportedFunctions().at(ordinal - 1).takesCount;
        CallByOrdinal(ordinal, {0, data.data(), 0, small ? 16 : 0, fileName.c_str(), 0, &value,
                                &o.result, text.data()});
        EXPECT_EQ(text[TAVOX_TEXT_MAX], '\x7e');
        o.text = text.data();
        return o;
    }

    ScopedVirtualClock clock_;
    std::shared_ptr<FaultPlan> plan_ = std::make_shared<FaultPlan>();
    std::filesystem::path project_;
    std::string file_;
};

TEST_P(FaultTable, EveryStepUnpluggedOrSilent) {
    const int ordinal = GetParam();
    Recover();
    Run(ordinal);
    const std::size_t steps = plan_->writes.load();
    ASSERT_GT(steps, 0u) << "ordinal " << ordinal << " sent nothing";

    std::map<std::pair<Fault, std::size_t>, Outcome> seen;
    for (const Fault fault : {Fault::Silence, Fault::Unplug}) {
        for (std::size_t step = 0; step < steps; ++step) {
            Recover();
            if (HasFatalFailure())
                return;
            plan_->Arm(fault, step);
            const auto started = clock_->Elapsed();
            const Outcome o = Run(ordinal);
            const Millis took = clock_->Elapsed() - started;
            const char* kind = fault == Fault::Silence ? "silent" : "unplugged";
            SCOPED_TRACE(testing::Message()
                         << "ordinal " << ordinal << ", " << kind << " from write " << step + 1);
            EXPECT_LE(took, CallBound(ordinal));
            EXPECT_TRUE(o.result == kUntouched || (o.result >= 0 && o.result < TAVOX_RESULT_COUNT))
                << o;
            if (const auto list = CurrentChannels(); list && list->ChannelCount() > 0) {
                EXPECT_FALSE(list->LeaseAt(0)->Busy);
            }
            seen[{fault, step}] = o;
        }
    }
    if (ordinal == TAVOX_ORD_AbortAll)
        return;  // the search's own retries write differently on a failing device
    for (std::size_t step = 0; step < steps; ++step) {
        const Outcome unplugged = seen[{Fault::Unplug, step}];
        const Outcome silent = seen[{Fault::Silence, step}];
        EXPECT_EQ(unplugged, silent) << "ordinal " << ordinal << " from write " << step + 1;
    }
    Recover();
}

INSTANTIATE_TEST_SUITE_P(AllOperations, FaultTable, testing::ValuesIn(TalkingOrdinals()),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Ordinal" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace tavox::test

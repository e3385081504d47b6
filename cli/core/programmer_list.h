// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The programmers the last search found, and the ones a command works on.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "step.h"

namespace tavox::cli {

// How many channels the last AbortAll found.
int CountChannels();

// Each channel's programmer serial number (GetProgIDs' lines, or the channel's own answer where
// a programmer without one leaves the list short); empty where none is known.
std::vector<std::string> ProgrammerSerials(int channelCount);

// Each channel's serial number from GetProgIDs' lines (in channel order, none for a programmer
// without a serial number) and what each channel's own check tells: its serial number ("" when
// it has none), or nothing where the check does not name it (a card fault). The lines between
// two channels of known serial number belong to the unnamed channels between them, in order,
// when there are as many; else those channels stay empty rather than take a guess.
std::vector<std::string> AlignSerials(const std::vector<std::string>& lines,
                                      const std::vector<std::optional<std::string>>& checked);

// The devices a command works on: the programmers named by serial number (`wanted`, in that
// order) or else the channels of the list ("all", "0,2-3"). Nothing, after saying why on `err`,
// when one of them is not there.
std::optional<std::vector<Device>> ChooseDevices(const std::vector<std::string>& wanted,
                                                 std::string_view channels,
                                                 const std::vector<std::string>& serials,
                                                 std::ostream& err);

// What a command's search finds: how many channels, and the devices it works on.
struct FoundProgrammers {
    int count = 0;
    std::vector<Device> devices;
};

// Searches the bus anew (AbortAll) and chooses the devices as ChooseDevices does. Nothing, after
// saying why on `err`, when no programmer is found or one asked for is not there.
std::optional<FoundProgrammers> FindProgrammers(const std::vector<std::string>& wanted,
                                                std::string_view channels, std::ostream& err);

}  // namespace tavox::cli

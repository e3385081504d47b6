// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A bench file: the simulator's own JSON description of the virtual programmers on the bus.
// sim/README.md documents every key.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/programmer_config.h"

namespace tavox::sim {

struct Bench {
    std::optional<std::chrono::milliseconds> latency;  // for programmers that name none
    std::vector<ProgrammerConfig> programmers;
};

// Reads and checks a bench file. Relative paths in it are taken from the file's folder.
// Nothing, with the reason in `error`, when the file cannot be read or is not valid.
std::optional<Bench> ReadBench(const std::filesystem::path& path, std::string& error);
std::optional<Bench> ParseBench(const std::string& text, const std::filesystem::path& base,
                                std::string& error);

}  // namespace tavox::sim

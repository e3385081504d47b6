// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A command line the program cannot run: reported with its message and exit code 2.
#pragma once

#include <stdexcept>
#include <string>

namespace tavox::cli {

class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavox::cli

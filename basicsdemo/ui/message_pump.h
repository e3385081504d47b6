// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

namespace basics {

// Lets the window repaint and its timers run once, without taking user input: a click cannot
// start a second handler in the middle of a blocking library call.
void PumpWindowMessages();

}  // namespace basics

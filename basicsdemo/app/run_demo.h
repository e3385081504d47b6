// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

#include "binding/tavox_functions.h"
#include "flavour/build_flavour.h"

namespace basics {

// Shows the window of one build over the bound library and runs until it is closed.
int RunDemo(int argc, char** argv, const BuildFlavour& flavour, const TavoxFunctions& library);

}  // namespace basics

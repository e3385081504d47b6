// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

#include "binding/tavox_functions.h"

namespace basics {

// Every function by its exported name.
TavoxFunctions BindByName();

}  // namespace basics

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The result codes, shared with the callers through the public header.
#pragma once

#include "api/tavoxlink.h"

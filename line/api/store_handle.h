// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What a tavoxline_store handle of the C interface holds: the line store a host opened, as tavox
// opens it (spool, bounded waits, lease). Shared by the parts of the C interface that take one.
#pragma once

#include <memory>

#include "line_store.h"

struct tavoxline_store {
    std::unique_ptr<tavox::store::LineStore> store;
};

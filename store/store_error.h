// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What goes wrong in the record store: a fault of the store itself (cannot open, broken
// connection, a statement that fails), or a request that the stored state refuses.
#pragma once

#include <stdexcept>
#include <string>

namespace tavox::store {

// The store cannot be reached or a statement failed; nothing of the request was kept.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The store works, but the request contradicts what it holds: a series given with another
// start or step, a series at its end, a database of a newer schema, a rejected import.
class StoreRefusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavox::store

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The behaviour both back ends owe: each test program instantiates it for its back end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "record_store.h"
#include "store_backend.h"

namespace tavox::store::test {

using BackendFactory = std::function<std::unique_ptr<StoreBackend>()>;

class RecordStoreContract : public testing::TestWithParam<BackendFactory> {
  protected:
    void SetUp() override {
        backend_ = GetParam()();
        if (!backend_)
            GTEST_SKIP() << "no PostgreSQL server: run under pg_virtualenv";
        store_ = OpenStore(backend_->Location());
    }
    std::unique_ptr<RecordStore> Another() const { return OpenStore(backend_->Location()); }

    std::unique_ptr<StoreBackend> backend_;
    std::unique_ptr<RecordStore> store_;
};

}  // namespace tavox::store::test

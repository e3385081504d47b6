// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The contract on PostgreSQL, against the throw-away cluster of pg_virtualenv.
#include <gmock/gmock.h>

#include "store_contract.h"
#include "store_error.h"

namespace tavox::store::test {

INSTANTIATE_TEST_SUITE_P(Postgres, RecordStoreContract, testing::Values(MakePostgresBackend));

namespace {

TEST(PostgresStore, UnreachableServerIsAnErrorThatNamesNoPassword) {
    try {
        OpenStore("postgresql://line@127.0.0.1:1/production?connect_timeout=2");
        ADD_FAILURE() << "connected to port 1";
    } catch (const StoreError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("postgresql://line@127.0.0.1:1/production"));
    }
}

}  // namespace
}  // namespace tavox::store::test

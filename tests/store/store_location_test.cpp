// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_location.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "store_error.h"

namespace tavox::store {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

TEST(StoreLocation, ParsesBothKindsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        StoreLocation::Kind kind;
        const char* target;
    };
    for (const Case& c : {
             Case{"sqlite:/var/lib/tavox/line.db", true, StoreLocation::Kind::sqlite,
                  "/var/lib/tavox/line.db"},
             Case{"sqlite:line.db", true, StoreLocation::Kind::sqlite, "line.db"},
             Case{"sqlite:///tmp/x.db", true, StoreLocation::Kind::sqlite, "/tmp/x.db"},
             Case{"postgresql://line@db.plant/production", true, StoreLocation::Kind::postgres,
                  "postgresql://line@db.plant/production"},
             Case{"postgres://db.plant/production", true, StoreLocation::Kind::postgres,
                  "postgres://db.plant/production"},
             Case{"sqlite:", false, {}, ""},
             Case{"/var/lib/tavox/line.db", false, {}, ""},
             Case{"mysql://db/x", false, {}, ""},
             Case{"postgresql://line:secret@db.plant/production", false, {}, ""},
             Case{"postgresql://db.plant/production?password=secret", false, {}, ""},
         }) {
        if (!c.ok) {
            try {
                ParseLocation(c.text);
                ADD_FAILURE() << c.text << " was accepted";
            } catch (const StoreRefusal& e) {
                EXPECT_THAT(e.what(), Not(HasSubstr("secret"))) << c.text;
            }
            continue;
        }
        const StoreLocation where = ParseLocation(c.text);
        EXPECT_EQ(where.kind, c.kind) << c.text;
        EXPECT_EQ(where.target, c.target) << c.text;
    }
}

TEST(StoreLocation, RedactedHidesEveryPassword) {
    EXPECT_EQ(Redacted("postgresql://line:s3cr@t@db:5432/p"), "postgresql://line:***@db:5432/p");
    EXPECT_EQ(Redacted("postgresql://db/p?sslmode=require&password=x&a=b"),
              "postgresql://db/p?sslmode=require&password=***&a=b");
    EXPECT_EQ(Redacted("postgresql://line@db/p"), "postgresql://line@db/p");
    EXPECT_EQ(Redacted("sqlite:/a:b@c"), "sqlite:/a:b@c");
}

class ChooseLocationTest : public testing::Test {
  protected:
    ChooseLocationTest() {
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        env_["TAVOX_CONFIG"] = (folder_ / "tavox.conf").string();
        env_["HOME"] = "/home/anna";
    }
    ChosenLocation Choose(const std::optional<std::string>& flag = std::nullopt) {
        return ChooseLocation(flag, [this](const char* name) { return env_[name]; });
    }
    void Config(const std::string& text) { std::ofstream(env_["TAVOX_CONFIG"]) << text; }

    fs::path folder_;
    std::map<std::string, std::string> env_;
};

TEST_F(ChooseLocationTest, FlagThenEnvironmentThenConfigurationThenStateFolder) {
    EXPECT_EQ(Choose().location, "sqlite:/home/anna/.local/state/tavox/line.db");
    EXPECT_EQ(Choose().source, "default");
    env_["XDG_STATE_HOME"] = "/srv/state";
    EXPECT_EQ(Choose().location, "sqlite:/srv/state/tavox/line.db");
    env_["XDG_STATE_HOME"] = "relative/state";  // not absolute: ignored
    EXPECT_EQ(Choose().location, "sqlite:/home/anna/.local/state/tavox/line.db");

    Config("# the line's store\n[store]\ndb = postgresql://line@db.plant/production\n");
    EXPECT_EQ(Choose().location, "postgresql://line@db.plant/production");
    EXPECT_EQ(Choose().source, env_["TAVOX_CONFIG"]);
    env_["TAVOX_DB"] = "sqlite:/tmp/env.db";
    EXPECT_EQ(Choose().location, "sqlite:/tmp/env.db");
    EXPECT_EQ(Choose("sqlite:/tmp/flag.db").location, "sqlite:/tmp/flag.db");
    EXPECT_EQ(Choose("sqlite:/tmp/flag.db").source, "--db");
}

TEST_F(ChooseLocationTest, ConfigurationThatCannotBeReadIsAnErrorNotTheDefault) {
    fs::create_directories(env_["TAVOX_CONFIG"]);  // a folder where the file should be
    EXPECT_THROW(Choose(), StoreRefusal);
}

TEST_F(ChooseLocationTest, ConfigurationLineWithoutValueIsAnError) {
    Config("db\n");
    EXPECT_THROW(Choose(), StoreRefusal);
    Config("db =\n");
    EXPECT_THROW(Choose(), StoreRefusal);
}

TEST_F(ChooseLocationTest, NoHomeAndNoStateFolderAsksForTheFlag) {
    env_.erase("HOME");
    EXPECT_THROW(Choose(), StoreRefusal);
}

}  // namespace
}  // namespace tavox::store

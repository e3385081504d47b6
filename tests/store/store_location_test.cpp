// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_location.h"

#include <gmock/gmock.h>
#include <unistd.h>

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
             // A password in every form libpq reads, escaped or not.
             Case{"postgresql://line@db.plant/production?%70assword=secret", false, {}, ""},
             Case{"postgresql://line@db.plant/production?pass%77ord=secret", false, {}, ""},
             Case{"postgresql://line@db.plant/production?sslpassword=secret", false, {}, ""},
             Case{"postgresql://line@db.plant/production?%73slpassword=secret", false, {}, ""},
             Case{"postgres://line:%73ecret@db.plant/production", false, {}, ""},
             Case{"postgresql://line:secret@db.plant", false, {}, ""},
             Case{"host=db.plant password=secret dbname=production", false, {}, ""},
             Case{"host=db.plant sslpassword='secret' dbname=production", false, {}, ""},
             Case{"host=db.plant dbname=production", false, {}, ""},  // a URI, please
             // Of no kind we know: never shown whole.
             Case{"mysql://line:secret@db/x", false, {}, ""},
             Case{"host='db.plant password=secret", false, {}, ""},
             Case{"postgresql://line@db.plant/production?secret", false, {}, ""},
         }) {
        if (!c.ok) {
            try {
                ParseLocation(c.text);
                ADD_FAILURE() << c.text << " was accepted";
            } catch (const StoreRefusal& e) {
                EXPECT_THAT(e.what(), Not(HasSubstr("secret"))) << c.text;
                EXPECT_THAT(e.what(), Not(HasSubstr("%73ecret"))) << c.text;
            }
            EXPECT_THAT(Redacted(c.text), Not(HasSubstr("secret"))) << c.text;
            EXPECT_THAT(Redacted(c.text), Not(HasSubstr("%73ecret"))) << c.text;
            continue;
        }
        const StoreLocation where = ParseLocation(c.text);
        EXPECT_EQ(where.kind, c.kind) << c.text;
        EXPECT_EQ(where.target, c.target) << c.text;
    }
}

// What messages, records, summaries and JSON show: rebuilt from what libpq reads.
TEST(StoreLocation, ShownLocationIsRebuiltWithoutSecrets) {
    struct Case {
        const char* text;
        const char* shown;
    };
    for (const Case& c : {
             Case{"postgresql://line:s3cr@db:5432/p", "postgresql://line@db:5432/p"},
             Case{"postgresql://db/p?sslmode=require&password=x&application_name=st1",
                  "postgresql://db/p?application_name=st1&sslmode=require"},  // libpq's order
             Case{"postgresql://line@db/p?%70assword=x", "postgresql://line@db/p"},
             Case{"postgres://line@db.plant/production", "postgresql://line@db.plant/production"},
             Case{"postgresql://line@db/p", "postgresql://line@db/p"},
             Case{"postgresql:///p?host=/run/postgresql", "postgresql://%2Frun%2Fpostgresql/p"},
             Case{"host=db password=x dbname=p", "postgresql://db/p"},
             Case{"sqlite:/a:b@c", "sqlite:/a:b@c"},
             Case{"mysql://line:x@db/p", "mysql:..."},
             Case{"line.db", "line.db"},
         }) {
        EXPECT_EQ(Redacted(c.text), c.shown) << c.text;
    }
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

    Config("# the line's store\n\n  db = postgresql://line@db.plant/production  \n");
    EXPECT_EQ(Choose().location, "postgresql://line@db.plant/production");
    EXPECT_EQ(Choose().source, env_["TAVOX_CONFIG"]);
    env_["TAVOX_DB"] = "sqlite:/tmp/env.db";
    EXPECT_EQ(Choose().location, "sqlite:/tmp/env.db");
    EXPECT_EQ(Choose("sqlite:/tmp/flag.db").location, "sqlite:/tmp/flag.db");
    EXPECT_EQ(Choose("sqlite:/tmp/flag.db").source, "--db");
}

TEST_F(ChooseLocationTest, AFolderNamedAsTheConfigurationFileSaysSo) {
    fs::create_directories(env_["TAVOX_CONFIG"]);  // a folder where the file should be
    try {
        Choose();
        ADD_FAILURE() << "a folder was taken for the file";
    } catch (const StoreRefusal& e) {
        EXPECT_EQ(std::string(e.what()), "the configuration file " + env_["TAVOX_CONFIG"] +
                                             " is a folder: give the file itself");
    }
}

// Every mistake in the file is an error that names the file and its line, never a quiet default
// or a value with a comment in it.
TEST_F(ChooseLocationTest, ConfigurationFileIsReadStrictly) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: accepted; else what the message holds after the file
        const char* db;
    };
    for (const Case& c : {
             Case{"db = sqlite:/srv/line.db\n", nullptr, "sqlite:/srv/line.db"},
             Case{"\t db\t=\tsqlite:/srv/my line.db \r\n", nullptr, "sqlite:/srv/my line.db"},
             Case{"# comment\nstatement_timeout = 5\ndb=sqlite:/x.db", nullptr, "sqlite:/x.db"},
             Case{"# only a comment: the default\n", nullptr,
                  "sqlite:/home/anna/.local/state/tavox/line.db"},
             Case{"db = sqlite:/srv/line.db  # shared store\n", " line 1: a value holds no comment",
                  nullptr},
             Case{"# store\nDB = sqlite:/srv/line.db\n", " line 2: unknown key 'DB'", nullptr},
             Case{"database = sqlite:/srv/line.db\n", " line 1: unknown key 'database'", nullptr},
             Case{"[store]\ndb = sqlite:/srv/line.db\n", " line 1: expected KEY = VALUE", nullptr},
             Case{"\xEF\xBB\xBF"
                  "db = sqlite:/srv/line.db\n",
                  " line 1: the file starts with a byte order mark", nullptr},
             Case{"", " is empty", nullptr},
             Case{" \n\n", " is empty", nullptr},
             Case{"db\n", " line 1: expected KEY = VALUE", nullptr},
             Case{"db =\n", " line 1: db is empty", nullptr},
             Case{"db = sqlite:/a.db\ndb = sqlite:/b.db\n",
                  " line 2: db is given again (first on line 1)", nullptr},
         }) {
        Config(c.text);
        if (c.error == nullptr) {
            EXPECT_EQ(Choose().location, c.db) << c.text;
            continue;
        }
        try {
            Choose();
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const StoreRefusal& e) {
            EXPECT_THAT(e.what(), HasSubstr(env_["TAVOX_CONFIG"] + c.error)) << c.text;
        }
    }
}

// Whoever may write the file or its folder may send the line's numbers and PGPASSWORD
// elsewhere: only root and the user who runs tavox may.
TEST_F(ChooseLocationTest, ConfigurationOthersMayWriteIsRefused) {
    const fs::path file = env_["TAVOX_CONFIG"];
    struct Case {
        fs::perms file;
        fs::perms folder;
        const char* error;  // nullptr: accepted
    };
    const fs::perms plain = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read;
    const fs::perms folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    for (const Case& c : {
             Case{plain, folder, nullptr},
             Case{plain | fs::perms::others_write, folder, "configuration file"},
             Case{plain | fs::perms::group_write, folder, "configuration file"},
             Case{plain, folder | fs::perms::others_write, "configuration folder"},
             Case{plain,
                  folder | fs::perms::others_all | fs::perms::group_all | fs::perms::sticky_bit,
                  nullptr},
         }) {
        Config("db = sqlite:/srv/line.db\n");
        fs::permissions(file, c.file);
        fs::permissions(folder_, c.folder);
        if (c.error == nullptr) {
            EXPECT_EQ(Choose().location, "sqlite:/srv/line.db");
            continue;
        }
        try {
            Choose();
            ADD_FAILURE() << "accepted";
        } catch (const StoreRefusal& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("the ") + c.error));
            EXPECT_THAT(e.what(), HasSubstr("may be written by others"));
        }
    }
    fs::permissions(folder_, folder);
    if (::geteuid() == 0) {  // only root can give the file away
        ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
        EXPECT_THROW(Choose(), StoreRefusal);
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    }
}

TEST_F(ChooseLocationTest, NoHomeAndNoStateFolderAsksForTheFlag) {
    env_.erase("HOME");
    EXPECT_THROW(Choose(), StoreRefusal);
}

}  // namespace
}  // namespace tavox::store

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The engineer rule: which operations a user outside the engineers' group may run, how the
// group comes from the configuration file, and the C function over it.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "roles/engineer_rule.h"
#include "store_error.h"
#include "api/tavoxline.h"

namespace tavox::line {
namespace {

namespace fs = std::filesystem;

// A group no system has.
constexpr const char* kMadeUpGroup = "tavox-test-no-such-group";

// Empty when the user has no entry in the user database or the primary group has none in the group
// database. The name is copied into a string because the C library may reuse the storage behind
// gr_name on a later call.
std::string PrimaryGroupOfSelf() {
    const passwd* self = ::getpwuid(::getuid());
    const group* primary = self == nullptr ? nullptr : ::getgrgid(self->pw_gid);
    return primary == nullptr ? std::string() : primary->gr_name;
}

// A group that exists and that the real user is not in, or empty.
std::string GroupOfOthers() {
    const passwd* self = ::getpwuid(::getuid());
    if (self == nullptr)
        return {};
    // Copied before the group calls below, since the entry from getpwuid lies in storage that a
    // later lookup may overwrite.
    const std::string login = self->pw_name;
    ::setgrent();
    std::string found;
    // Walks the group database to the first group the user does not belong to. The search leaves
    // the loop by break, not by return, so that endgrent still closes the database.
    while (const group* g = ::getgrent()) {
        if (!IsMember(login, g->gr_name)) {
            found = g->gr_name;
            break;
        }
    }
    ::endgrent();
    return found;
}

// Each test writes its own configuration file and reads the rule from it. Rule passes the path in
// through a lookup function, so the tests do not depend on the environment; the test of the C
// functions sets the variable instead.
class EngineerRuleTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / "roles";
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);
        config_ = folder_ / "tavox.conf";
        // The folder is shared by the tests, so a file left by an earlier one has to go: some
        // cases need no file at all.
        fs::remove(config_);
    }
    void Configure(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the permissions change and before Rule reads it. An existing file is
        // replaced, not extended.
        std::ofstream(config_) << text;
        fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
    }
    EngineerRule Rule() const {
        const std::string path = config_.string();
        // Answers for TAVOX_CONFIG alone and gives an empty string for any other name, so settings
        // of the machine that runs the test cannot get in.
        return CurrentEngineerRule([path](const char* name) {
            return std::string(name) == "TAVOX_CONFIG" ? path : std::string();
        });
    }

    fs::path folder_;
    fs::path config_;
};

// What a user outside the group may run: the production operations, and none of the others.
TEST_F(EngineerRuleTest, OutsideTheGroupOnlyProductionRuns) {
    struct Case {
        Operation operation;
        bool allowed;
    };
    const Case cases[] = {
        {Operation::download, false},        {Operation::remove, false},
        {Operation::erase, false},           {Operation::fuses, false},
        {Operation::lockBits, false},        {Operation::blockTests, false},
        {Operation::overwriteModes, false},  {Operation::serialSettings, false},
        {Operation::projectSettings, false}, {Operation::newSeries, false},
        {Operation::seriesChange, false},    {Operation::search, true},
        {Operation::program, true},          {Operation::programAll, true},
        {Operation::unattended, true},       {Operation::verify, true},
        {Operation::readOnlyView, true},     {Operation::scanField, true},
    };
    // An operation added to the list without a row here fails the test, so someone has to decide
    // whether production may run it.
    ASSERT_EQ(std::size(cases), AllOperations().size()) << "every operation has its case";
    // With a group that does not exist nobody is an engineer, whatever user runs the test.
    Configure(std::string("engineers = ") + kMadeUpGroup + "\n");
    const EngineerRule rule = Rule();
    EXPECT_FALSE(rule.engineer);
    for (const Case& c : cases) {
        EXPECT_EQ(rule.Allows(c.operation), c.allowed) << OperationName(c.operation);
        // Name and operation must convert back into each other, since the C function takes the
        // operation by its name.
        EXPECT_EQ(OperationNamed(OperationName(c.operation)), c.operation);
    }
}

TEST_F(EngineerRuleTest, WhoIsAnEngineer) {
    const std::string own = PrimaryGroupOfSelf();
    const std::string others = GroupOfOthers();
    // An empty name would turn the member case into "engineers = ", which is a mistake in the file
    // and not a group.
    ASSERT_FALSE(own.empty());
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nullopt: no configuration file
        bool engineer;
        bool groupKnown;
    };
    const Case cases[] = {
        {"no configuration file: everyone", std::nullopt, true, false},
        {"a file without the key: everyone", "db = sqlite:/tmp/x.db\n", true, false},
        {"a member of the group (its primary group)", "engineers = " + own + "\n", true, true},
        {"a group that does not exist: nobody", std::string("engineers = ") + kMadeUpGroup + "\n",
         false, false},
    };
    for (const Case& c : cases) {
        // Without this the case with no file would read the one written by the case before it.
        fs::remove(config_);
        if (c.file)
            Configure(*c.file);
        const EngineerRule rule = Rule();
        EXPECT_EQ(rule.engineer, c.engineer) << c.what;
        // groupKnown is checked only where a group is configured; without one there is nothing to
        // look up.
        if (!rule.group.empty()) {
            EXPECT_EQ(rule.groupKnown, c.groupKnown) << c.what;
        }
        EXPECT_EQ(rule.Allows(Operation::download), c.engineer) << c.what;
        EXPECT_TRUE(rule.Allows(Operation::program)) << c.what;
    }
    // The table above has been checked by now, so skipping gives up only the part that needs a
    // group without this user.
    if (others.empty())
        GTEST_SKIP() << "every group of this system has the test's user";
    Configure("engineers = " + others + "\n");
    const EngineerRule outside = Rule();
    // Unlike the made-up group this one exists, so the refusal names it without the remark about a
    // missing group.
    EXPECT_TRUE(outside.groupKnown);
    EXPECT_FALSE(outside.engineer) << others;
    EXPECT_EQ(outside.Refusal(Operation::download),
              "download is an engineering step: only members of " + others + " may run it");
}

TEST_F(EngineerRuleTest, RefusalSaysWhenTheGroupDoesNotExist) {
    Configure(std::string("engineers = ") + kMadeUpGroup + "\n");
    // The remark in brackets tells a mistyped group name from a user who is just not a member.
    EXPECT_EQ(Rule().Refusal(Operation::newSeries),
              std::string("new series is an engineering step: only members of ") + kMadeUpGroup +
                  " may run it (this system has no group " + kMadeUpGroup +
                  ": nobody is an engineer)");
}

TEST_F(EngineerRuleTest, AMistakeInTheFileIsAnError) {
    // An empty value, a comment behind the value and a key given twice. Each must throw: treated
    // as a missing key, it would make everyone an engineer.
    for (const char* text :
         {"engineers =\n", "engineers = a # comment\n", "engineers = a\nengineers = b\n"}) {
        Configure(text);
        EXPECT_THROW(Rule(), store::StoreRefusal) << text;
    }
}

TEST_F(EngineerRuleTest, UnlockServiceAndMinutes) {
    // Nothing has been configured yet, so these are the defaults: service "tavox" and 15 minutes.
    EXPECT_EQ(Rule().unlockService, "tavox");
    EXPECT_EQ(Rule().unlockFor, std::chrono::minutes(15));
    Configure("engineers = eng\nunlock_service = tavox-line\nunlock_minutes = 720\n");
    EXPECT_EQ(Rule().unlockService, "tavox-line");
    EXPECT_EQ(Rule().unlockFor, std::chrono::minutes(720));
    // The minutes run from 1 to 720, so 0 and 721 lie just outside, and "15m" is refused because
    // of its unit. A service name may not hold a path or begin with a dot. None of these texts has
    // an engineers line, so the unlock keys are checked even without a group.
    for (const char* wrong : {"unlock_minutes = 0\n", "unlock_minutes = 721\n",
                              "unlock_minutes = 15m\n", "unlock_service = ../../tmp/x\n",
                              "unlock_service = .hidden\n"}) {
        Configure(wrong);
        EXPECT_THROW(Rule(), store::StoreRefusal) << wrong;
    }
}

TEST_F(EngineerRuleTest, CInterface) {
    Configure(std::string("engineers = ") + kMadeUpGroup + "\n");
    ::setenv("TAVOX_CONFIG", config_.c_str(), 1);
    // Neither 0 nor 1, so the check below shows that the function really wrote its answer.
    int32_t allowed = -1;
    char refusal[TAVOXLINE_TEXT_MAX];
    char error[TAVOXLINE_TEXT_MAX];
    ASSERT_EQ(tavoxline_may_run("download", &allowed, refusal, error), TAVOXLINE_OK) << error;
    EXPECT_EQ(allowed, 0);
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the rest free.
    EXPECT_EQ(std::string(refusal).rfind("download is an engineering step: only members of ", 0),
              0u)
        << refusal;
    ASSERT_EQ(tavoxline_may_run("program all", &allowed, refusal, error), TAVOXLINE_OK);
    EXPECT_EQ(allowed, 1);
    EXPECT_STREQ(refusal, "");
    EXPECT_EQ(tavoxline_may_run("format disk", &allowed, refusal, error),
              TAVOXLINE_INVALID_ARGUMENT);
    // The call before left 1 here. An unknown operation must set it to 0, so that a caller who
    // ignores the return code still reads a refusal.
    EXPECT_EQ(allowed, 0);
    EXPECT_EQ(tavoxline_may_run("download", nullptr, refusal, error), TAVOXLINE_INVALID_ARGUMENT);

    char group[TAVOXLINE_TEXT_MAX];
    int32_t exists = -1;
    ASSERT_EQ(tavoxline_engineers_group(group, &exists, error), TAVOXLINE_OK);
    EXPECT_STREQ(group, kMadeUpGroup);
    // A group that does not exist is no error for this function: it gives the configured name and
    // reports 0 beside it.
    EXPECT_EQ(exists, 0);

    Configure("engineers = \n");
    // Even "program", which any user may run, fails when the file has a mistake, because the rule
    // cannot be read at all.
    EXPECT_EQ(tavoxline_may_run("program", &allowed, refusal, error), TAVOXLINE_STORE_REFUSED);
    // The message has to contain the path of the file, so that the reader knows which one to
    // correct.
    EXPECT_NE(std::string(error).find(config_.string()), std::string::npos) << error;
    ::unsetenv("TAVOX_CONFIG");
}

}  // namespace
}  // namespace tavox::line

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "engineer_rule.h"

#include <fmt/format.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>
#include <vector>

#include "configuration_file.h"
#include "store_error.h"

namespace tavox::line {
namespace {

struct Named {
    Operation operation;
    std::string_view name;
    bool engineering;
};

constexpr std::array kOperations{
    Named{Operation::download, "download", true},
    Named{Operation::remove, "delete", true},
    Named{Operation::erase, "erase", true},
    Named{Operation::fuses, "fuses", true},
    Named{Operation::lockBits, "lock bits", true},
    Named{Operation::blockTests, "block tests", true},
    Named{Operation::overwriteModes, "overwrite modes", true},
    Named{Operation::serialSettings, "serial settings", true},
    Named{Operation::projectSettings, "project settings", true},
    Named{Operation::newSeries, "new series", true},
    Named{Operation::seriesChange, "series change", true},
    Named{Operation::search, "search", false},
    Named{Operation::program, "program", false},
    Named{Operation::programAll, "program all", false},
    Named{Operation::unattended, "unattended", false},
    Named{Operation::verify, "verify", false},
    Named{Operation::readOnlyView, "read-only views", false},
    Named{Operation::scanField, "scan field", false},
};

constexpr std::array<Operation, kOperations.size()> kAll = [] {
    std::array<Operation, kOperations.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = kOperations[i].operation;
    return all;
}();

const Named& Entry(Operation operation) {
    return *std::find_if(kOperations.begin(), kOperations.end(),
                         [&](const Named& n) { return n.operation == operation; });
}

// The buffer size the system suggests for its user and group calls, bounded.
std::size_t LookupBufferSize(int which) {
    const long suggested = ::sysconf(which);
    return suggested > 0 && suggested < 1 << 20 ? static_cast<std::size_t>(suggested) : 16384;
}

std::optional<gid_t> GroupId(const std::string& name) {
    std::vector<char> buffer(LookupBufferSize(_SC_GETGR_R_SIZE_MAX));
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int failed = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (failed == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (failed != 0 || found == nullptr)
            return std::nullopt;
        return entry.gr_gid;
    }
}

struct Account {
    std::string login;
    gid_t primaryGroup = 0;
};

template <typename Lookup>
std::optional<Account> FindAccount(Lookup lookup) {
    std::vector<char> buffer(LookupBufferSize(_SC_GETPW_R_SIZE_MAX));
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int failed = lookup(&entry, buffer, &found);
        if (failed == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (failed != 0 || found == nullptr)
            return std::nullopt;
        return Account{entry.pw_name, entry.pw_gid};
    }
}

bool InGroup(const Account& account, gid_t group) {
    if (account.primaryGroup == group)
        return true;
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(account.login.c_str(), account.primaryGroup, groups.data(), &count) >=
            0) {
            groups.resize(static_cast<std::size_t>(count));
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 0)) + groups.size());
    }
    return false;
}

}  // namespace

std::span<const Operation> AllOperations() {
    return kAll;
}

bool IsEngineering(Operation operation) {
    return Entry(operation).engineering;
}

std::string_view OperationName(Operation operation) {
    return Entry(operation).name;
}

std::optional<Operation> OperationNamed(std::string_view name) {
    for (const Named& n : kOperations) {
        if (n.name == name)
            return n.operation;
    }
    return std::nullopt;
}

std::string EngineerRule::Refusal(Operation operation) const {
    std::string text = fmt::format("{} is an engineering step: only members of {} may run it",
                                   OperationName(operation), group);
    if (!groupKnown)
        text += fmt::format(" (this system has no group {}: nobody is an engineer)", group);
    return text;
}

std::string EngineersGroup(const store::EnvironmentLookup& env) {
    const std::optional<store::Configuration> file =
        store::ReadConfiguration(store::ConfigurationPath(env));
    if (!file)
        return {};
    const auto engineers = file->values.find("engineers");
    return engineers == file->values.end() ? std::string() : engineers->second.value;
}

bool IsMember(const std::string& login, const std::string& group, bool* groupKnown) {
    const std::optional<gid_t> id = GroupId(group);
    if (groupKnown != nullptr)
        *groupKnown = id.has_value();
    if (!id)
        return false;
    const std::optional<Account> account =
        FindAccount([&](struct passwd* entry, std::vector<char>& buffer, struct passwd** found) {
            return ::getpwnam_r(login.c_str(), entry, buffer.data(), buffer.size(), found);
        });
    return account && InGroup(*account, *id);
}

EngineerRule CurrentEngineerRule(const store::EnvironmentLookup& env) {
    EngineerRule rule;
    const std::optional<store::Configuration> file =
        store::ReadConfiguration(store::ConfigurationPath(env));
    if (file) {
        if (const auto service = file->values.find("unlock_service");
            service != file->values.end()) {
            const std::string& name = service->second.value;
            if (!std::all_of(name.begin(), name.end(),
                             [](char c) {
                                 return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                             }) ||
                name.front() == '.')
                throw store::StoreRefusal(fmt::format(
                    "{}: unlock_service is a PAM service name (letters, digits, '-', '_', '.')",
                    file->Where("unlock_service")));
            rule.unlockService = name;
        }
        if (const auto minutes = file->values.find("unlock_minutes");
            minutes != file->values.end()) {
            const std::string& text = minutes->second.value;
            int value = 0;
            const auto [end, failed] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (failed != std::errc() || end != text.data() + text.size() || value < 1 ||
                value > 720)
                throw store::StoreRefusal(
                    fmt::format("{}: unlock_minutes is a whole number of minutes from 1 to 720",
                                file->Where("unlock_minutes")));
            rule.unlockFor = std::chrono::minutes(value);
        }
    }
    const uid_t self = ::getuid();  // the real user: a set-user-id program makes no engineer
    const std::optional<Account> account =
        FindAccount([&](struct passwd* entry, std::vector<char>& buffer, struct passwd** found) {
            return ::getpwuid_r(self, entry, buffer.data(), buffer.size(), found);
        });
    rule.user = account ? account->login : std::to_string(self);
    if (file) {
        if (const auto engineers = file->values.find("engineers"); engineers != file->values.end())
            rule.group = engineers->second.value;
    }
    if (rule.group.empty())
        return rule;
    const std::optional<gid_t> id = GroupId(rule.group);
    rule.groupKnown = id.has_value();
    rule.engineer = id && account && InGroup(*account, *id);
    return rule;
}

}  // namespace tavox::line

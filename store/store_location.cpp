// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_location.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "store_error.h"

namespace tavox::store {
namespace {

constexpr std::string_view kSqlite = "sqlite:";
constexpr const char* kSystemConfig = "/etc/tavox/tavox.conf";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

bool IsPostgres(std::string_view text) {
    return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// The span of "user:password" in a URI's authority, if any.
std::optional<std::pair<std::size_t, std::size_t>> PasswordSpan(std::string_view uri) {
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos)
        return std::nullopt;
    const std::size_t from = scheme + 3;
    const std::size_t authorityEnd = std::min(uri.find_first_of("/?", from), uri.size());
    const std::size_t at = uri.rfind('@', authorityEnd);
    if (at == std::string_view::npos || at < from)
        return std::nullopt;
    const std::size_t colon = uri.find(':', from);
    if (colon == std::string_view::npos || colon > at)
        return std::nullopt;
    return std::pair{colon + 1, at};
}

// The span of the value of a "password=" query parameter, if any.
std::optional<std::pair<std::size_t, std::size_t>> QueryPasswordSpan(std::string_view uri) {
    const std::size_t query = uri.find('?');
    if (query == std::string_view::npos)
        return std::nullopt;
    for (std::size_t at = query + 1; at < uri.size();) {
        const std::size_t end = std::min(uri.find('&', at), uri.size());
        if (StartsWith(uri.substr(at, end - at), "password="))
            return std::pair{at + 9, end};
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string Redacted(std::string_view text) {
    std::string out(text);
    if (const auto span = QueryPasswordSpan(out))
        out.replace(span->first, span->second - span->first, "***");
    if (const auto span = PasswordSpan(out))
        out.replace(span->first, span->second - span->first, "***");
    return out;
}

StoreLocation ParseLocation(std::string_view text) {
    if (StartsWith(text, kSqlite)) {
        std::string_view path = text.substr(kSqlite.size());
        if (StartsWith(path, "//"))
            path.remove_prefix(2);
        if (path.empty())
            throw StoreRefusal("the store location sqlite: needs a file: sqlite:PATH");
        return {StoreLocation::Kind::sqlite, std::string(path)};
    }
    if (IsPostgres(text)) {
        if (PasswordSpan(text) || QueryPasswordSpan(text)) {
            throw StoreRefusal(fmt::format(
                "the store location {} holds a password: give it in ~/.pgpass or PGPASSWORD "
                "instead",
                Redacted(text)));
        }
        return {StoreLocation::Kind::postgres, std::string(text)};
    }
    throw StoreRefusal(
        fmt::format("unknown store location '{}': use sqlite:PATH or postgresql://USER@HOST/DB",
                    Redacted(text)));
}

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string ConfigurationPath(const EnvironmentLookup& env) {
    const std::string overridden = env("TAVOX_CONFIG");
    return overridden.empty() ? std::string(kSystemConfig) : overridden;
}

ChosenLocation ChooseLocation(const std::optional<std::string>& flag,
                              const EnvironmentLookup& env) {
    if (flag && !flag->empty())
        return {*flag, "--db"};
    if (const std::string fromEnv = env("TAVOX_DB"); !fromEnv.empty())
        return {fromEnv, "TAVOX_DB"};

    const std::string config = ConfigurationPath(env);
    std::error_code ec;
    if (std::filesystem::exists(config, ec)) {
        std::ifstream in(config);
        if (!in || !std::filesystem::is_regular_file(config, ec))
            throw StoreRefusal(fmt::format("cannot read the configuration file {}: {}", config,
                                           std::strerror(errno)));
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string trimmed = Trimmed(line);
            if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';' ||
                trimmed.front() == '[')
                continue;
            const std::size_t equals = trimmed.find('=');
            if (equals == std::string::npos)
                throw StoreRefusal(fmt::format("{} line {}: expected key = value", config, number));
            if (Trimmed(trimmed.substr(0, equals)) == "db") {
                const std::string value = Trimmed(trimmed.substr(equals + 1));
                if (value.empty())
                    throw StoreRefusal(fmt::format("{} line {}: db is empty", config, number));
                return {value, config};
            }
        }
        if (in.bad())
            throw StoreRefusal(fmt::format("cannot read the configuration file {}", config));
    }

    const std::string folder = DefaultStateFolder(env);
    if (folder.empty())
        throw StoreRefusal("neither XDG_STATE_HOME nor HOME is set: give the store with --db");
    return {"sqlite:" + folder + "/line.db", "default"};
}

std::string DefaultStateFolder(const EnvironmentLookup& env) {
    std::string state = env("XDG_STATE_HOME");
    // A relative XDG path is to be ignored, as the base directory rules say.
    if (state.empty() || state.front() != '/') {
        const std::string home = env("HOME");
        if (home.empty())
            return {};
        state = home + "/.local/state";
    }
    return state + "/tavox";
}

}  // namespace tavox::store

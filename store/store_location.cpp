// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store_location.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "configuration_file.h"
#include "store_error.h"

namespace tavox::store {
namespace {

// Decides which record store a run uses, and turns the text of a location into a kind and a target
// without showing its secrets. ChooseLocation stops at the first source that names a store and
// returns the text unchecked; ParseLocation is what accepts or refuses it. Both ParseLocation and
// Redacted leave any text that is not sqlite: to libpq's own parser, so escapes and key/value
// forms are read as a connection would read them. RebuiltUri writes the parts back without the
// secret ones, and ShownUnknown shortens what libpq cannot read.
constexpr std::string_view kSqlite = "sqlite:";
constexpr const char* kSystemConfig = "/etc/tavox/tavox.conf";

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix compares as
    // different.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsPostgres(std::string_view text) {
    return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// The keywords of libpq that carry a secret: never taken from a location, never shown.
bool IsSecret(std::string_view keyword) {
    return keyword == "password" || keyword == "sslpassword";
}

// A PostgreSQL location as libpq reads it, URI or key/value form, escapes and all: nullopt when
// libpq cannot read it.
struct ParsedPostgres {
    std::vector<std::pair<std::string, std::string>> options;  // those given, in libpq's order
    bool hasSecret = false;
};

std::optional<ParsedPostgres> ParsePostgres(const std::string& text) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    // libpq's message may quote the location, secret and all: it is not passed on.
    PQfreemem(error);
    if (options == nullptr)
        return std::nullopt;
    ParsedPostgres parsed;
    // libpq lists every keyword it knows, ended by an entry without a keyword; those the text does
    // not give have no value and are skipped.
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr)
            continue;
        if (IsSecret(o->keyword))
            parsed.hasSecret = true;
        else
            parsed.options.emplace_back(o->keyword, o->val);
    }
    // The options were copied into strings above, so nothing in parsed points into the freed list.
    PQconninfoFree(options);
    return parsed;
}

// Percent-encodes all but the characters a URI part may hold as they are.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // std::isalnum is undefined for a negative char, which a byte of UTF-8 text can be.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            out += fmt::format("%{:02X}", u);
    }
    return out;
}

// postgresql://USER@HOST:PORT/DB?OTHER=VALUE from the parts libpq read, without any secret.
std::string RebuiltUri(const ParsedPostgres& parsed) {
    std::string user;
    std::string host;
    std::string port;
    std::string database;
    std::string query;
    for (const auto& [keyword, value] : parsed.options) {
        if (keyword == "user")
            user = Escaped(value);
        else if (keyword == "host")
            host = Escaped(value);
        else if (keyword == "port")
            port = Escaped(value);
        else if (keyword == "dbname")
            database = Escaped(value);
        else
            query += fmt::format("{}{}={}", query.empty() ? "?" : "&", keyword, Escaped(value));
    }
    return fmt::format("postgresql://{}{}{}{}{}/{}{}", user, user.empty() ? "" : "@", host,
                       port.empty() ? "" : ":", port, database, query);
}

// A location that is no kind we know, fit for a message: only what cannot hold a secret.
std::string ShownUnknown(std::string_view text) {
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos)
        return std::string(text.substr(0, colon)) + ":...";
    // Either sign may mean a key/value text or a user part, so nothing of it is shown.
    if (text.find('=') != std::string_view::npos || text.find('@') != std::string_view::npos)
        return "...";
    return std::string(text);
}

}  // namespace

std::string Redacted(std::string_view text) {
    if (StartsWith(text, kSqlite))
        return std::string(text);
    if (const std::optional<ParsedPostgres> parsed = ParsePostgres(std::string(text)))
        return RebuiltUri(*parsed);
    return ShownUnknown(text);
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
    // Parsed before the scheme is looked at, so that a password in key/value form is refused for
    // the password and not just for its form.
    const std::optional<ParsedPostgres> parsed = ParsePostgres(std::string(text));
    if (parsed && parsed->hasSecret) {
        throw StoreRefusal(fmt::format(
            "the store location {} holds a password: give it in ~/.pgpass or PGPASSWORD instead",
            RebuiltUri(*parsed)));
    }
    if (IsPostgres(text)) {
        if (!parsed)
            throw StoreRefusal(
                fmt::format("the store location {} is no PostgreSQL URI", ShownUnknown(text)));
        // The target is the text as given, not the rebuilt URI.
        return {StoreLocation::Kind::postgres, std::string(text)};
    }
    // An empty text parses as well, but with no options; it goes on to the refusal below.
    if (parsed && !parsed->options.empty()) {
        throw StoreRefusal(
            fmt::format("give the store location as a URI: {}", RebuiltUri(*parsed)));
    }
    throw StoreRefusal(
        fmt::format("unknown store location '{}': use sqlite:PATH or postgresql://USER@HOST/DB",
                    ShownUnknown(text)));
}

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives a null pointer for an unset variable, from which no std::string may be made.
    return value == nullptr ? std::string() : std::string(value);
}

std::string ConfigurationPath(const EnvironmentLookup& env) {
    const std::string overridden = env("TAVOX_CONFIG");
    return overridden.empty() ? std::string(kSystemConfig) : overridden;
}

ChosenLocation ChooseLocation(const std::optional<std::string>& flag,
                              const EnvironmentLookup& env) {
    // An empty flag counts as not given, and so does an empty TAVOX_DB.
    if (flag && !flag->empty())
        return {*flag, "--db"};
    if (const std::string fromEnv = env("TAVOX_DB"); !fromEnv.empty())
        return {fromEnv, "TAVOX_DB"};

    // A file without the key db is no error; the choice goes on to the default.
    if (const std::optional<Configuration> file = ReadConfiguration(ConfigurationPath(env))) {
        if (const auto db = file->values.find("db"); db != file->values.end())
            return {db->second.value, file->path};
    }

    const std::string folder = DefaultStateFolder(env);
    if (folder.empty())
        throw StoreRefusal("neither XDG_STATE_HOME nor HOME is set: give the store with --db");
    // With only HOME=/root set, this is sqlite:/root/.local/state/tavox/line.db.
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

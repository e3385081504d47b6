// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Where the record store is: parsing a location, showing it without secrets, and choosing the
// store of a run from the command line, the environment and the system-wide configuration file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavox::store {

struct StoreLocation {
    enum class Kind { sqlite, postgres };
    Kind kind = Kind::sqlite;
    std::string target;  // the database file, or the URI handed to libpq
};

// "sqlite:PATH" (also "sqlite://PATH") or "postgresql://..." / "postgres://...". Anything else,
// an empty path, or a location that names a password in any form libpq reads (the URI's user
// part, a query key, escaped or not, a key/value "password=" or "sslpassword=") is a
// StoreRefusal, whose message never shows the secret.
StoreLocation ParseLocation(std::string_view text);

// The location fit for a message, a record or a summary: a PostgreSQL location rebuilt from the
// parts libpq reads in it, without password or sslpassword; of a location of no known kind only
// what cannot hold a secret.
std::string Redacted(std::string_view text);

// Reads one environment variable; empty when unset.
using EnvironmentLookup = std::function<std::string(const char*)>;
std::string ProcessEnvironment(const char* name);

struct ChosenLocation {
    std::string location;  // as ParseLocation takes it
    std::string source;    // "--db", "TAVOX_DB", the configuration file's path, or "default"
};

// --db wins, then TAVOX_DB, then the key `db` of the configuration file (TAVOX_CONFIG, else
// /etc/tavox/tavox.conf), then sqlite:$XDG_STATE_HOME/tavox/line.db (~/.local/state/...).
// A configuration file that exists but cannot be read, or that ReadConfiguration refuses
// (configuration_file.h), is a StoreRefusal, never a quiet default.
ChosenLocation ChooseLocation(const std::optional<std::string>& flag,
                              const EnvironmentLookup& env = ProcessEnvironment);

// The folder of the default store ($XDG_STATE_HOME/tavox, else ~/.local/state/tavox): the one
// folder the store makes whole when it is missing. Empty when neither variable says where.
std::string DefaultStateFolder(const EnvironmentLookup& env = ProcessEnvironment);

// The configuration file that ChooseLocation reads.
std::string ConfigurationPath(const EnvironmentLookup& env = ProcessEnvironment);

}  // namespace tavox::store

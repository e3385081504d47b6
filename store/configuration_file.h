// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The system-wide configuration file of the record store (/etc/tavox/tavox.conf), read strictly:
// it decides where a line's serial numbers come from, so a mistake in it is an error that names
// the file and the line, never a quiet default.
//
//   # a comment, on a line of its own
//   db = postgresql://line@db.plant/production
//
// A line is blank, a comment (its first non-blank character is '#'), or KEY = VALUE with one of
// the known keys; the value is the text after '=' with blanks trimmed, and holds no '#' (a
// comment after a value is an error, never part of it). Unknown or repeated keys, an empty
// value, a byte order mark and an empty file are errors. A file, or a folder holding it, that
// someone other than root or the user who runs the program owns or may write is refused.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tavox::store {

// The keys the file may hold: the store's location, the store's bounds and lease, when a
// report names a failing socket, the Unix group of the line's engineers and how a station is
// unlocked for one of them (the PAM service, for how many minutes).
inline constexpr const char* kConfigurationKeys[] = {
    "db",        "connect_timeout", "statement_timeout", "serial_lease", "failing_socket_boards",
    "engineers", "unlock_service",  "unlock_minutes"};

struct ConfigurationValue {
    std::string value;
    int line = 0;
};

struct Configuration {
    std::string path;
    std::map<std::string, ConfigurationValue> values;  // by key

    // "FILE line N" of a key's line, for messages about its value.
    std::string Where(const std::string& key) const;
};

// nullopt when there is no file at `path`; a StoreRefusal for anything the rules above refuse
// and for a file that cannot be read (with the reason).
std::optional<Configuration> ReadConfiguration(const std::string& path);

}  // namespace tavox::store

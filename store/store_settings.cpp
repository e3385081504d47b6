// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store_settings.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "configuration_file.h"
#include "store_error.h"

namespace tavox::store {
namespace {

// The longest bound anyone may set: a day. Longer is a typing error, not a wish.
constexpr double kLongestSeconds = 86400;
// The upper limit Count applies unless its caller gives another, as failing_socket_boards does.
constexpr std::size_t kLargestLease = 100000;

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A carriage return is cut at the end only, where a line in Windows form leaves it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

struct Found {
    std::string value;
    std::string source;  // "TAVOX_..." or "FILE line N"
};

// The keys of ours in the configuration file, each with its line; the file is read strictly
// (configuration_file.h).
std::map<std::string, Found> FileSettings(const EnvironmentLookup& env) {
    std::map<std::string, Found> found;
    const std::optional<Configuration> file = ReadConfiguration(ConfigurationPath(env));
    if (!file)
        return found;
    // Every key of the file is taken over, also those that are no setting here; ReadStoreSettings
    // picks its own by name.
    for (const auto& [key, value] : file->values)
        found[key] = {value.value, file->Where(key)};
    return found;
}

std::optional<Found> Setting(const EnvironmentLookup& env, const char* variable,
                             const std::map<std::string, Found>& file, const char* key) {
    // An empty variable leaves the choice to the file. One that holds only blanks counts as set:
    // it is trimmed to nothing, and the number check then refuses it under the variable's name.
    if (std::string value = env(variable); !value.empty())
        return Found{Trimmed(value), variable};
    if (const auto at = file.find(key); at != file.end())
        return at->second;
    return std::nullopt;
}

std::chrono::milliseconds Seconds(const Found& found, const char* key) {
    double seconds = 0;
    const char* begin = found.value.data();
    const char* end = begin + found.value.size();
    // from_chars ignores the locale and must use up the whole text, so "1,5" and "30s" are
    // refused. It does read "nan", which would pass both range comparisons; isfinite stops it.
    const auto [stop, error] = std::from_chars(begin, end, seconds);
    if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > kLongestSeconds) {
        throw StoreRefusal(
            fmt::format("{}: {} must be a number of seconds above 0 and at most {}, not '{}'",
                        found.source, key, kLongestSeconds, found.value));
    }
    // Rounded up, so that a tiny bound never becomes 0: 0.0004 s gives 1 ms, and 2.5 s gives 2500
    // ms.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

std::size_t Count(const Found& found, const char* key, std::size_t low = 0,
                  std::size_t high = kLargestLease) {
    std::size_t count = 0;
    const char* begin = found.value.data();
    const char* end = begin + found.value.size();
    // Read as unsigned, "-1" is no number at all, and a value too large for size_t is reported as
    // an error instead of wrapping round.
    const auto [stop, error] = std::from_chars(begin, end, count);
    if (error != std::errc() || stop != end || count < low || count > high) {
        throw StoreRefusal(fmt::format("{}: {} must be a whole number from {} to {}, not '{}'",
                                       found.source, key, low, high, found.value));
    }
    return count;
}

}  // namespace

std::string DescribeBound(std::chrono::milliseconds bound) {
    // 30000 ms reads "30 s", and 1500 ms reads "1.5 s".
    if (bound.count() % 1000 == 0)
        return fmt::format("{} s", bound.count() / 1000);
    return fmt::format("{:g} s", static_cast<double>(bound.count()) / 1000.0);
}

StoreSettings ReadStoreSettings(const EnvironmentLookup& env) {
    // Read once, before any variable is looked up, so a file that is refused stops the run even
    // when the environment gives every setting.
    const std::map<std::string, Found> file = FileSettings(env);
    // A setting that neither source names keeps the default of StoreSettings.
    StoreSettings settings;
    if (const auto found = Setting(env, "TAVOX_CONNECT_TIMEOUT", file, "connect_timeout"))
        settings.connectTimeout = Seconds(*found, "connect_timeout");
    if (const auto found = Setting(env, "TAVOX_STATEMENT_TIMEOUT", file, "statement_timeout"))
        settings.statementTimeout = Seconds(*found, "statement_timeout");
    // The lowest value Count takes by default is 0, so a lease of 0 is accepted.
    if (const auto found = Setting(env, "TAVOX_SERIAL_LEASE", file, "serial_lease"))
        settings.serialLease = Count(*found, "serial_lease");
    // This one starts at 1: a 0 is refused like any other value out of range.
    if (const auto found =
            Setting(env, "TAVOX_FAILING_SOCKET_BOARDS", file, "failing_socket_boards"))
        settings.failingSocketBoards = Count(*found, "failing_socket_boards", 1, 1000);
    return settings;
}

}  // namespace tavox::store

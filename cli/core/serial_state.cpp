// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_state.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "usage_error.h"

namespace tavox::cli {
namespace {

// Keeps the state of a serial number series in a JSON file that one process at a time may use. The
// constructor takes the lock and then loads the file, so what Load reads cannot be changed by
// another holder. Take and GiveBack change the numbers in memory and call Store, which replaces
// the whole file through a temporary one. The lock lasts as long as the object.
void WriteAll(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // An interrupted call wrote nothing, so the same bytes are tried again; a short write
        // moves done forward and the loop sends the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(
                fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)));
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

SerialState::SerialState(std::filesystem::path path, SerialSeries series)
    : path_(std::move(path)), series_(series), next_(series.start) {
    // The lock sits on a file of its own because Store renames a new file over the state file, and
    // a lock on the old one would not cover its successor.
    const std::string lockPath = path_.string() + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0)
        throw UsageError(fmt::format("cannot open {}: {}", lockPath, std::strerror(errno)));
    // LOCK_NB makes a second process fail at once instead of waiting for the first to finish.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        throw UsageError(
            fmt::format("the serial state file {} is in use by another tavox", path_.string()));
    }
    // The destructor does not run when a constructor throws, so the lock file is closed here.
    try {
        Load();
    } catch (...) {
        ::close(lockFd_);
        throw;
    }
}

SerialState::~SerialState() {
    if (lockFd_ >= 0)
        ::close(lockFd_);  // closing releases the lock
}

void SerialState::Load() {
    std::ifstream in(path_);
    if (!in)
        return;  // a new series
    nlohmann::json state;
    try {
        state = nlohmann::json::parse(in);
        const auto start = state.at("start").get<std::uint64_t>();
        const auto step = state.at("step").get<std::uint64_t>();
        // Carrying on with another start or step would mix two series in one file, so the message
        // names the series to give instead.
        if (start != series_.start || step != series_.step) {
            throw UsageError(fmt::format(
                "{} continues the series {}:{}; give --serial {}:{} or use another state file",
                path_.string(), start, step, start, step));
        }
        next_ = state.at("next").get<std::uint64_t>();
        for (const auto& n : state.at("returned"))
            returned_.insert(n.get<std::uint64_t>());
    } catch (const nlohmann::json::exception& e) {
        throw UsageError(fmt::format("damaged serial state file {}: {}", path_.string(), e.what()));
    }
}

void SerialState::Store() const {
    const nlohmann::json state = {
        {"start", series_.start},
        {"step", series_.step},
        {"next", next_},
        {"returned", std::vector<std::uint64_t>(returned_.begin(), returned_.end())}};
    const std::filesystem::path folder =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    // The temporary file lies in the same folder because rename cannot move a file across file
    // systems.
    std::string temp = (folder / ("." + path_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw std::runtime_error(
            fmt::format("cannot write in {}: {}", folder.string(), std::strerror(errno)));
    try {
        // The data is synced before the rename, so the final name never points to content that has
        // not reached the disk.
        WriteAll(fd, state.dump(2) + "\n", temp);
        if (::fsync(fd) != 0)
            throw std::runtime_error(fmt::format("cannot sync {}: {}", temp, std::strerror(errno)));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        // Saved first because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temp.c_str());
        throw std::runtime_error(
            fmt::format("cannot replace {}: {}", path_.string(), std::strerror(error)));
    }
    // Syncing the folder makes the rename itself durable. A folder that cannot be opened is no
    // error, as the new file is already in place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::vector<std::uint64_t> SerialState::Take(std::size_t count) {
    std::vector<std::uint64_t> numbers;
    // The set is sorted, so the lowest returned number goes first. With 1003 returned, next at
    // 1010 and step 1, a call for three gives 1003, 1010 and 1011 and leaves next at 1012.
    while (numbers.size() < count && !returned_.empty()) {
        numbers.push_back(*returned_.begin());
        returned_.erase(returned_.begin());
    }
    while (numbers.size() < count) {
        numbers.push_back(next_);
        next_ += series_.step;
    }
    // Stored before the numbers leave this method: if writing throws, the caller receives none.
    Store();
    return numbers;
}

void SerialState::GiveBack(const std::vector<std::uint64_t>& numbers) {
    if (numbers.empty())
        return;
    returned_.insert(numbers.begin(), numbers.end());
    Store();
}

std::uint64_t SerialState::Next() const {
    return returned_.empty() ? next_ : std::min(next_, *returned_.begin());
}

}  // namespace tavox::cli

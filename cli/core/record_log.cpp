// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "csv_field.h"
#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

off_t FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

char LastByte(int fd, off_t size) {
    // If the byte cannot be read, the newline stands in for it, so RepairLastLine leaves the file
    // untouched.
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) == 1 ? last : '\n';
}

// The first bytes of the file, up to `limit` or the end of its first line.
std::string FirstLine(int fd, std::size_t limit) {
    std::string head;
    std::array<char, 4096> chunk{};
    while (head.size() < limit) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(head.size()));
        if (n <= 0)
            break;
        const std::string_view got(chunk.data(), static_cast<std::size_t>(n));
        if (const std::size_t end = got.find('\n'); end != std::string_view::npos) {
            head.append(got.substr(0, end + 1));
            break;
        }
        head.append(got);
    }
    return head.substr(0, std::min(head.size(), limit));
}

// Whether a line of a JSON-lines log is one of our records: an object with a record's fields.
bool IsRecordLine(std::string_view line) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object())
        return false;
    for (const char* key :
         {"time", "programmer", "channel", "action", "result", "code", "passed"}) {
        if (!j.contains(key))
            return false;
    }
    return true;
}

// Follows `path` link by link as the kernel does, through its folders too, and refuses a link
// that neither the user nor root owns: whoever owns it chooses the file the records go into
// (the rule by which the kernel follows no such link in a sticky folder such as /tmp).
void CheckLinks(const std::string& path) {
    namespace fs = std::filesystem;
    std::deque<fs::path> rest;
    const fs::path given = path;
    for (const fs::path& part : given.is_absolute() ? given : fs::current_path() / given)
        rest.push_back(part);
    fs::path done;
    for (int links = 0; !rest.empty() && links <= 40;) {
        const fs::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done.empty() ? part : done / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0)
            return;  // what does not exist yet leads nowhere else
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
            throw UsageError(fmt::format(
                "log file {}: {} is a symbolic link of another user (uid {}): give the file "
                "itself or a link of your own",
                path, next.string(), st.st_uid));
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(next, error);
        if (error)
            return;
        ++links;
        std::vector<fs::path> parts(target.begin(), target.end());
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (target.is_absolute())
            done.clear();
    }
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Stations that share a log append one line at a time.
class LockedFile {
  public:
    // Waits until any other holder lets go; the lock binds only those who also call flock.
    explicit LockedFile(int fd) : fd_(fd) { ::flock(fd_, LOCK_EX); }
    ~LockedFile() { ::flock(fd_, LOCK_UN); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

  private:
    int fd_;
};

}  // namespace

// The extension is compared with regard to case, so "run.CSV" is refused.
LogFormat LogFormatFor(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".csv")
        return LogFormat::csv;
    if (ext == ".jsonl" || ext == ".json" || ext == ".ndjson")
        return LogFormat::jsonl;
    throw UsageError(fmt::format(
        "log file {}: give it the extension .csv or .jsonl to choose its format", path.string()));
}

std::string CsvHeader() {
    return "time,programmer,channel,action,project,serial,phases,result,code,text,passed,"
           "duration_ms";
}

std::string CsvLine(const DeviceRecord& r) {
    return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}", IsoTime(r.time),
                       CsvField(r.programmer), r.channel, CsvField(r.action), CsvField(r.project),
                       r.serial ? std::to_string(*r.serial) : "", CsvField(Joined(r.phases, ";")),
                       TPrgResultName(r.outcome.code), r.outcome.code, CsvField(r.outcome.text),
                       r.passed ? "yes" : "no", r.duration.count());
}

RecordLog::RecordLog(const std::filesystem::path& path, LogFormat format, WriteCall write)
    : format_(format), path_(path.string()), write_(std::move(write)) {
    if (!write_)
        write_ = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    // A path that is no link is opened as no link, so one put there in the meantime is refused.
    CheckLinks(path_);
    const bool link = IsLink(path_);
    fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | (link ? 0 : O_NOFOLLOW),
                 0644);
    if (fd_ < 0)
        throw UsageError(fmt::format("cannot open log file {}: {}", path_, std::strerror(errno)));
    try {
        if (link)
            CheckLinks(path_);
        if (link && (!IsLink(path_) || !SameFile(path_)))
            throw UsageError(
                fmt::format("log file {}: its link changed while it was opened", path_));
        const LockedFile lock(fd_);
        CheckHeader();
        RepairLastLine();
        if (format_ == LogFormat::csv && FileSize(fd_) == 0) {
            if (const std::string error = WriteLine(CsvHeader() + "\n"); !error.empty())
                throw std::runtime_error(error);
        }
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

bool RecordLog::SameFile(const std::string& path) const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd_, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void RecordLog::CheckHeader() const {
    const off_t size = FileSize(fd_);
    if (size <= 0)
        return;
    if (format_ == LogFormat::csv) {
        const std::string header = CsvHeader() + "\n";
        const std::string head = FirstLine(fd_, header.size());
        // A header cut short by a crash is ours too: the repair writes it again.
        if (head == header || (head.find('\n') == std::string::npos &&
                               static_cast<off_t>(head.size()) == size && header.starts_with(head)))
            return;
        throw UsageError(fmt::format(
            "log file {} is no tavox log: its first line is not the header {}; give another file",
            path_, CsvHeader()));
    }
    constexpr std::size_t kLongestFirstLine = 1 << 20;
    const std::string head = FirstLine(fd_, kLongestFirstLine);
    const std::string_view opening = R"({"time":")";
    if (head.ends_with('\n') ? IsRecordLine(head)
                             : static_cast<off_t>(head.size()) == size &&
                                   (head.starts_with(opening) || opening.starts_with(head)))
        return;
    throw UsageError(fmt::format(
        "log file {} is no tavox log: its first line is no tavox record; give another file",
        path_));
}

RecordLog::~RecordLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RecordLog::RepairLastLine() {
    const off_t size = FileSize(fd_);
    if (size <= 0 || LastByte(fd_, size) == '\n')
        return;
    // Back to the end of the last whole line.
    off_t keep = 0;
    std::array<char, 4096> chunk{};
    // Searches backwards in chunks for the last newline. For "ab\ncd" it is at offset 2, so `keep`
    // becomes 3 and 2 bytes go. Without any newline `keep` stays 0 and the whole file is cut.
    for (off_t end = size; end > 0 && keep == 0;) {
        const off_t begin = std::max<off_t>(0, end - static_cast<off_t>(chunk.size()));
        const ssize_t n = ::pread(fd_, chunk.data(), static_cast<std::size_t>(end - begin), begin);
        if (n <= 0)
            return;  // unreadable: leave it as it is
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (chunk[static_cast<std::size_t>(i)] == '\n') {
                keep = begin + i + 1;
                break;
            }
        }
        end = begin;
    }
    if (::ftruncate(fd_, keep) != 0)
        return;
    repaired_ = fmt::format(
        "log file {}: removed a partial last line of {} bytes that an interrupted run left", path_,
        size - keep);
}

// The caller must hold the lock: `before` is the length to cut back to, and another station's line
// written meanwhile would be lost with it.
std::string RecordLog::WriteLine(const std::string& line) {
    const off_t before = FileSize(fd_);
    std::string_view rest = line;
    while (!rest.empty()) {
        // A write may take only part of the line, so the loop goes on with the rest.
        const ssize_t n = write_(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            // Half a line would merge with the next one: take it back. Should that fail too,
            // the next opening of the log removes it.
            if (before >= 0) {
                const int undone = ::ftruncate(fd_, before);
                static_cast<void>(undone);
            }
            return fmt::format("cannot write log file {}: {}", path_, std::strerror(error));
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // EINVAL means that the target, a pipe for instance, does not support syncing, which is no
    // failure of the write.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        return fmt::format("cannot write log file {}: {}", path_, std::strerror(errno));
    return {};
}

std::string RecordLog::Append(const DeviceRecord& record) {
    // Formatted before locking, so other stations wait only for the write and the sync.
    const std::string line =
        (format_ == LogFormat::csv ? CsvLine(record) : RecordJson(record)) + "\n";
    const LockedFile lock(fd_);
    return WriteLine(line);
}

}  // namespace tavox::cli

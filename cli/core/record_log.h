// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The production log: every device record appended to a CSV file or a JSON-lines file. Lines
// are written whole: a write that fails halfway is taken back, and a partial last line that a
// crash left is removed when the log is opened (only from a file that is a log of ours).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "device_record.h"

namespace tavox::cli {

enum class LogFormat { csv, jsonl };

// csv for ".csv", jsonl for ".jsonl", ".json" and ".ndjson"; anything else is a UsageError.
LogFormat LogFormatFor(const std::filesystem::path& path);

// One CSV line with the columns of CsvHeader(), quoted where needed.
std::string CsvLine(const DeviceRecord& record);
std::string CsvHeader();

// How the log writes its bytes (::write); tests give one whose disk fills up.
using WriteCall = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

class RecordLog {
  public:
    // Opens the file for appending and repairs a partial last line; a new or empty CSV file gets
    // the header first (std::runtime_error when that cannot be written). A file that cannot be
    // opened, one that is no log of ours (a CSV file with another header, a JSON-lines file whose
    // first line is no record), and a symbolic link owned by another user than this one or root
    // are a UsageError, with the file left as it was.
    RecordLog(const std::filesystem::path& path, LogFormat format, WriteCall write = {});
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    // What opening repaired, for the operator; empty when the log was sound.
    const std::string& Repaired() const { return repaired_; }

    // Appends one record as a whole line and syncs it. Returns why it could not, with the log
    // left as it was; empty when the line is written.
    [[nodiscard]] std::string Append(const DeviceRecord& record);

    const std::string& Path() const { return path_; }

  private:
    void CheckHeader() const;
    bool SameFile(const std::string& path) const;
    void RepairLastLine();
    std::string WriteLine(const std::string& line);

    int fd_ = -1;
    LogFormat format_;
    std::string path_;
    WriteCall write_;
    std::string repaired_;
};

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The production log: every device record appended to a CSV file or a JSON-lines file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "device_record.h"

namespace tavox::cli {

enum class LogFormat { csv, jsonl };

// csv for ".csv", jsonl for ".jsonl", ".json" and ".ndjson"; anything else is a UsageError.
LogFormat LogFormatFor(const std::filesystem::path& path);

// One CSV line with the columns of CsvHeader(), quoted where needed.
std::string CsvLine(const DeviceRecord& record);
std::string CsvHeader();

class RecordLog {
  public:
    // Opens the file for appending; a new or empty CSV file gets the header first.
    RecordLog(const std::filesystem::path& path, LogFormat format);
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    // Appends and flushes one record, so a crash loses nothing already reported.
    void Append(const DeviceRecord& record);

  private:
    std::FILE* file_ = nullptr;
    LogFormat format_;
    std::string path_;
};

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_log.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

std::string Quoted(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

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
    return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}", IsoTime(r.time), Quoted(r.programmer),
                       r.channel, Quoted(r.action), Quoted(r.project),
                       r.serial ? std::to_string(*r.serial) : "", Quoted(Joined(r.phases, ";")),
                       TPrgResultName(r.outcome.code), r.outcome.code, Quoted(r.outcome.text),
                       r.passed ? "yes" : "no", r.duration.count());
}

RecordLog::RecordLog(const std::filesystem::path& path, LogFormat format)
    : format_(format), path_(path.string()) {
    file_ = std::fopen(path_.c_str(), "ae");
    if (file_ == nullptr)
        throw UsageError(fmt::format("cannot open log file {}: {}", path_, std::strerror(errno)));
    if (format_ == LogFormat::csv && std::ftell(file_) == 0) {
        std::fputs((CsvHeader() + "\n").c_str(), file_);
        std::fflush(file_);
    }
}

RecordLog::~RecordLog() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void RecordLog::Append(const DeviceRecord& record) {
    const std::string line =
        (format_ == LogFormat::csv ? CsvLine(record) : RecordJson(record)) + "\n";
    if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0)
        throw std::runtime_error(
            fmt::format("cannot write log file {}: {}", path_, std::strerror(errno)));
    ::fsync(::fileno(file_));
}

}  // namespace tavox::cli

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library.h"

#include <string>

namespace tavox::station {

namespace {

std::string Latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

using tavoxlink::Call;
using tavoxlink::MemoryArea;

}  // namespace

void Library::AbortAll() {
    ::AbortAll();
}

ValueReply Library::GetProgIDs() {
    // Reports its count in place of a result.
    ValueReply out;
    out.result = Call([&](auto, auto t) { ::GetProgIDs(&out.value, t); });
    return out;
}

Reply Library::InitChannel(int ch) {
    return Call([&](auto r, auto t) { ::InitChannel(ch, r, t); });
}
Reply Library::ClosePort(int ch) {
    return Call([&](auto r, auto t) { ::ClosePort(ch, r, t); });
}
Reply Library::CheckProgrammer(int ch) {
    return Call([&](auto r, auto t) { ::CheckProgrammer(ch, r, t); });
}
Reply Library::GetFileNames(int ch) {
    return Call([&](auto r, auto t) { ::GetFileNames(ch, r, t); });
}
Reply Library::GetProgStatus(int ch) {
    return Call([&](auto r, auto t) { ::GetProgStatus(ch, r, t); });
}
Reply Library::GetFileState(int ch) {
    return Call([&](auto r, auto t) { ::GetFileState(ch, r, t); });
}
Reply Library::OpenAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Call([&](auto r, auto t) { ::OpenAfile(ch, n.c_str(), r, t); });
}
Reply Library::CloseAfile(int ch) {
    return Call([&](auto r, auto t) { ::CloseAfile(ch, r, t); });
}
Reply Library::CheckAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Call([&](auto r, auto t) { ::CheckAfile(ch, n.c_str(), r, t); });
}
Reply Library::DeleteAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Call([&](auto r, auto t) { ::DeleteAfile(ch, n.c_str(), r, t); });
}
Reply Library::GetProjParams(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Call([&](auto r, auto t) { ::GetProjParams(ch, n.c_str(), r, t); });
}
Reply Library::DownloadFile(int ch, const QString& path, std::int32_t preset) {
    // The PC path goes to the library in the system's file name encoding.
    const std::string p = path.toLocal8Bit().toStdString();
    return Call([&](auto r, auto t) { ::DownloadFile(ch, p.c_str(), r, t); }, preset);
}

Reply Library::ProgDevice(int ch) {
    return Call([&](auto r, auto t) { ::ProgDevice(ch, r, t); });
}
Reply Library::VerifyDevice(int ch) {
    return Call([&](auto r, auto t) { ::VerifyDevice(ch, r, t); });
}
Reply Library::VerifyFlashOnly(int ch) {
    return Call([&](auto r, auto t) { ::VerifyFlashOnly(ch, r, t); });
}
Reply Library::EraseDeviceX(int ch) {
    return Call([&](auto r, auto t) { ::EraseDeviceX(ch, r, t); });
}
Reply Library::ProgFlash(int ch) {
    return Call([&](auto r, auto t) { ::ProgFlash(ch, r, t); });
}
Reply Library::ProgEEprom(int ch) {
    return Call([&](auto r, auto t) { ::ProgEEprom(ch, r, t); });
}
Reply Library::ProgUsrRow(int ch) {
    return Call([&](auto r, auto t) { ::ProgUsrRow(ch, r, t); });
}
Reply Library::ProgFuses(int ch) {
    return Call([&](auto r, auto t) { ::ProgFuses(ch, r, t); });
}
Reply Library::ProgLockBits(int ch) {
    return Call([&](auto r, auto t) { ::ProgLockBits(ch, r, t); });
}
Reply Library::CheckDevice(int ch) {
    return Call([&](auto r, auto t) { ::CheckDevice(ch, r, t); });
}
ValueReply Library::GetTargVolt(int ch) {
    return tavoxlink::CallWithValue([&](auto v, auto r, auto t) { ::GetTargVolt(ch, v, r, t); });
}
ValueReply Library::GetFuses(int ch, std::uint32_t selector) {
    ValueReply out;
    out.value = 255;  // what a fuse reads as when the programmer does not give it
    out.result = Call([&](auto r, auto t) { ::GetFuses(ch, selector, &out.value, r, t); });
    return out;
}

Reply Library::DownOverBlockF(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return tavoxlink::DownOverBlock(ch, MemoryArea::Flash, data.data(), address, n);
}
Reply Library::DownOverBlockE(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return tavoxlink::DownOverBlock(ch, MemoryArea::EEprom, data.data(), address, n);
}
Reply Library::DownOverBlockU(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return tavoxlink::DownOverBlock(ch, MemoryArea::UserRow, data.data(), address, n);
}
Reply Library::UpFileBlockF(int ch, std::uint8_t* data, int address, int count) {
    return tavoxlink::UpFileBlock(ch, MemoryArea::Flash, data, address, count);
}
Reply Library::UpFileBlockE(int ch, std::uint8_t* data, int address, int count) {
    return tavoxlink::UpFileBlock(ch, MemoryArea::EEprom, data, address, count);
}
Reply Library::UpFileBlockU(int ch, std::uint8_t* data, int address, int count) {
    return tavoxlink::UpFileBlock(ch, MemoryArea::UserRow, data, address, count);
}
Reply Library::DownFileBlockF(int ch, const std::uint8_t* data, int address, int count) {
    return tavoxlink::DownFileBlock(ch, MemoryArea::Flash, data, address, count);
}
Reply Library::DownFileBlockE(int ch, const std::uint8_t* data, int address, int count) {
    return tavoxlink::DownFileBlock(ch, MemoryArea::EEprom, data, address, count);
}
Reply Library::DownFileBlockU(int ch, const std::uint8_t* data, int address, int count) {
    return tavoxlink::DownFileBlock(ch, MemoryArea::UserRow, data, address, count);
}
Reply Library::ReadBackChipF(int ch, std::uint8_t* data256, int address) {
    return tavoxlink::ReadBackChip(ch, MemoryArea::Flash, data256, address);
}
Reply Library::ReadBackChipE(int ch, std::uint8_t* data, int address, int count) {
    return tavoxlink::ReadBackChip(ch, MemoryArea::EEprom, data, address, count);
}
Reply Library::ReadBackChipU(int ch, std::uint8_t* data256, int address) {
    return tavoxlink::ReadBackChip(ch, MemoryArea::UserRow, data256, address);
}
Reply Library::DownProgBlockF(int ch, const std::uint8_t* data256, int address) {
    return tavoxlink::DownProgBlock(ch, MemoryArea::Flash, data256, address);
}
Reply Library::DownProgBlockE(int ch, const std::uint8_t* data, int address, int count) {
    return tavoxlink::DownProgBlock(ch, MemoryArea::EEprom, data, address, count);
}
Reply Library::DownProgBlockU(int ch, const std::uint8_t* data256, int address) {
    return tavoxlink::DownProgBlock(ch, MemoryArea::UserRow, data256, address);
}

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library.h"

#include <string>

namespace tavox::station {

namespace {

// Forwards the station's calls to the library's exported functions of the same names, and block
// transfers to the tavoxlink companion. In most methods Call supplies the result and text slots
// that the lambda hands to the C function, and their contents come back as a Reply. Numbers travel
// beside them in a ValueReply. Nothing is kept between calls, so the order of calls is up to the
// callers. Project names pass through Latin1, which cannot carry characters outside that set.
std::string Latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

using tavoxlink::Call;
using tavoxlink::MemoryArea;

}  // namespace

// The leading :: selects the exported function; without it the method would call itself without
// end. The same holds for the other wrappers whose exported function shares their name.
void Library::AbortAll() {
    ::AbortAll();
}

ValueReply Library::GetProgIDs() {
    // Reports its count in place of a result.
    ValueReply out;
    // The result slot is left unnamed because the exported function takes only a count and a text
    // buffer. The count therefore lands in out.value, and out.result is there for the text.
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
// DeviceWatch recognises a pulled programmer by this reply's code and exact text together, so both
// must pass through unchanged.
Reply Library::GetProgStatus(int ch) {
    return Call([&](auto r, auto t) { ::GetProgStatus(ch, r, t); });
}
Reply Library::GetFileState(int ch) {
    return Call([&](auto r, auto t) { ::GetFileState(ch, r, t); });
}
Reply Library::OpenAfile(int ch, const QString& name) {
    // The named string keeps the characters alive while the library reads them through c_str();
    // the other name wrappers do the same.
    const std::string n = Latin1(name);
    return Call([&](auto r, auto t) { ::OpenAfile(ch, n.c_str(), r, t); });
}
// Program All also calls this after a failed open, number block or start, so that the channel is
// not left with the project open.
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
    // The preset seeds the result slot: with a preset of 7, a reply code of 7 can mean that the
    // library had nothing to report.
    return Call([&](auto r, auto t) { ::DownloadFile(ch, p.c_str(), r, t); }, preset);
}

// The reply answers the start only. The cycle then runs on in the programmer, and Program All
// leaves following it to the poll.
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
// CallWithValue adds a third slot, v, for the number, and the exported function takes it ahead of
// the result and text.
ValueReply Library::GetTargVolt(int ch) {
    return tavoxlink::CallWithValue([&](auto v, auto r, auto t) { ::GetTargVolt(ch, v, r, t); });
}
// Passes the address of out.value directly, so that the number can be preset before the call; if
// the library writes nothing there, the caller reads 255.
ValueReply Library::GetFuses(int ch, std::uint32_t selector) {
    ValueReply out;
    out.value = 255;  // what a fuse reads as when the programmer does not give it
    out.result = Call([&](auto r, auto t) { ::GetFuses(ch, selector, &out.value, r, t); });
    return out;
}

Reply Library::DownOverBlock(int ch, MemoryArea area, const std::vector<std::uint8_t>& data,
                             int address) {
    // The count comes from the vector, so 4 bytes at address 16 cover 16 to 19. The companion
    // takes the address before the count, and swapping the two integers would still compile.
    const auto n = static_cast<std::int32_t>(data.size());
    return tavoxlink::DownOverBlock(ch, area, data.data(), address, n);
}
Reply Library::UpFileBlock(int ch, MemoryArea area, std::uint8_t* data, int address, int count) {
    return tavoxlink::UpFileBlock(ch, area, data, address, count);
}
Reply Library::DownFileBlock(int ch, MemoryArea area, const std::uint8_t* data, int address,
                             int count) {
    return tavoxlink::DownFileBlock(ch, area, data, address, count);
}
// For Flash and the user row a whole page is written into data whatever count says, so a buffer
// sized for a count of 4 would be overrun there.
Reply Library::ReadBackChip(int ch, MemoryArea area, std::uint8_t* data, int address, int count) {
    return tavoxlink::ReadBackChip(ch, area, data, address, count);
}
// The reverse direction has the same rule: for Flash and the user row a full page is read from
// data, even when count is smaller.
Reply Library::DownProgBlock(int ch, MemoryArea area, const std::uint8_t* data, int address,
                             int count) {
    return tavoxlink::DownProgBlock(ch, area, data, address, count);
}

}  // namespace tavox::station

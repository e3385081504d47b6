// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library.h"

#include <array>

#include "tavoxlink.h"

namespace tavox::station {

namespace {

// One call's result variable and text buffer, the buffer sized as the interface asks.
struct Buffers {
    // The result starts from a preset, so a call that never writes it returns that value and not a
    // random one.
    explicit Buffers(std::int32_t preset = resNone) : result(preset) {}
    std::int32_t result;
    // Zero-filled, so a call that writes no text yields an empty string.
    std::array<char, TAVOX_TEXT_MAX + 1> text{};

    // Reads up to the first zero byte and copies into a QString, so the reply outlives the
    // buffers.
    Reply Take() const { return Reply{result, QString::fromLatin1(text.data())}; }
};

// One byte for each character, as Take expects on the way back: é becomes 0xE9. Characters outside
// Latin-1 do not survive, so a name holding one no longer matches.
std::string Latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

// Gives `call` a fresh result variable and text buffer and packs both into a reply. The pointers
// are valid only until `call` returns, so it must not keep them. A result the library leaves
// unwritten comes back as resNone.
template <typename F>
Reply Plain(F&& call) {
    Buffers b;
    call(&b.result, b.text.data());
    return b.Take();
}

}  // namespace

// The leading :: picks the library's function. Without it the name would mean this method, which
// would call itself without end; the wrappers below need it for the same reason.
void Library::AbortAll() {
    ::AbortAll();
}

// The count travels as the value. The library gets no result variable here, so the reply's result
// is always resNone and says nothing about success.
ValueReply Library::GetProgIDs() {
    Buffers b;
    std::int32_t count = 0;
    ::GetProgIDs(&count, b.text.data());
    return ValueReply{count, b.Take()};
}

Reply Library::InitChannel(int ch) {
    return Plain([&](auto r, auto t) { ::InitChannel(ch, r, t); });
}
Reply Library::ClosePort(int ch) {
    return Plain([&](auto r, auto t) { ::ClosePort(ch, r, t); });
}
Reply Library::CheckProgrammer(int ch) {
    return Plain([&](auto r, auto t) { ::CheckProgrammer(ch, r, t); });
}
Reply Library::GetFileNames(int ch) {
    return Plain([&](auto r, auto t) { ::GetFileNames(ch, r, t); });
}
// Result and text are both passed on unchanged, because DeviceRemoved recognises a pulled
// programmer by the pair of them.
Reply Library::GetProgStatus(int ch) {
    return Plain([&](auto r, auto t) { ::GetProgStatus(ch, r, t); });
}
Reply Library::GetFileState(int ch) {
    return Plain([&](auto r, auto t) { ::GetFileState(ch, r, t); });
}
// The converted name is a local that lives past the call, which keeps the pointer from c_str valid
// throughout; the other wrappers taking a name do the same.
Reply Library::OpenAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Plain([&](auto r, auto t) { ::OpenAfile(ch, n.c_str(), r, t); });
}
Reply Library::CloseAfile(int ch) {
    return Plain([&](auto r, auto t) { ::CloseAfile(ch, r, t); });
}
Reply Library::CheckAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Plain([&](auto r, auto t) { ::CheckAfile(ch, n.c_str(), r, t); });
}
Reply Library::DeleteAfile(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Plain([&](auto r, auto t) { ::DeleteAfile(ch, n.c_str(), r, t); });
}
Reply Library::GetProjParams(int ch, const QString& name) {
    const std::string n = Latin1(name);
    return Plain([&](auto r, auto t) { ::GetProjParams(ch, n.c_str(), r, t); });
}
Reply Library::DownloadFile(int ch, const QString& path, std::int32_t preset) {
    // The PC path goes to the library in the system's file name encoding.
    const std::string p = path.toLocal8Bit().toStdString();
    // Plain would start from resNone, so the buffers are set up by hand to let the library find
    // the caller's preset in the result variable.
    Buffers b(preset);
    ::DownloadFile(ch, p.c_str(), &b.result, b.text.data());
    return b.Take();
}

Reply Library::ProgDevice(int ch) {
    return Plain([&](auto r, auto t) { ::ProgDevice(ch, r, t); });
}
Reply Library::VerifyDevice(int ch) {
    return Plain([&](auto r, auto t) { ::VerifyDevice(ch, r, t); });
}
Reply Library::VerifyFlashOnly(int ch) {
    return Plain([&](auto r, auto t) { ::VerifyFlashOnly(ch, r, t); });
}
Reply Library::EraseDeviceX(int ch) {
    return Plain([&](auto r, auto t) { ::EraseDeviceX(ch, r, t); });
}
Reply Library::ProgFlash(int ch) {
    return Plain([&](auto r, auto t) { ::ProgFlash(ch, r, t); });
}
Reply Library::ProgEEprom(int ch) {
    return Plain([&](auto r, auto t) { ::ProgEEprom(ch, r, t); });
}
Reply Library::ProgUsrRow(int ch) {
    return Plain([&](auto r, auto t) { ::ProgUsrRow(ch, r, t); });
}
Reply Library::ProgFuses(int ch) {
    return Plain([&](auto r, auto t) { ::ProgFuses(ch, r, t); });
}
Reply Library::ProgLockBits(int ch) {
    return Plain([&](auto r, auto t) { ::ProgLockBits(ch, r, t); });
}
Reply Library::CheckDevice(int ch) {
    return Plain([&](auto r, auto t) { ::CheckDevice(ch, r, t); });
}
// The voltage stays 0 if the library does not write it, so the reply's result has to be looked at
// before the value is used.
ValueReply Library::GetTargVolt(int ch) {
    Buffers b;
    std::int32_t voltage = 0;
    ::GetTargVolt(ch, &voltage, &b.result, b.text.data());
    return ValueReply{voltage, b.Take()};
}
ValueReply Library::GetFuses(int ch, std::uint32_t selector) {
    Buffers b;
    // An unwritten value comes back as 255, all eight bits set, which can also be a real reading;
    // only the reply's result tells the two apart.
    std::int32_t value = 255;
    ::GetFuses(ch, selector, &value, &b.result, b.text.data());
    return ValueReply{value, b.Take()};
}

// The vector supplies pointer and length together, so the count cannot differ from the data: the
// 15 bytes of "Flash Overwrite" give n = 15.
Reply Library::DownOverBlockF(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return Plain([&](auto r, auto t) { ::DownOverBlockF(ch, data.data(), address, n, r, t); });
}
Reply Library::DownOverBlockE(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return Plain([&](auto r, auto t) { ::DownOverBlockE(ch, data.data(), address, n, r, t); });
}
Reply Library::DownOverBlockU(int ch, const std::vector<std::uint8_t>& data, int address) {
    const auto n = static_cast<std::int32_t>(data.size());
    return Plain([&](auto r, auto t) { ::DownOverBlockU(ch, data.data(), address, n, r, t); });
}
// The library writes into the caller's memory, which needs room for `count` bytes and must stay
// alive until the call has returned. An awaiting handler's local meets this, as the handler is
// suspended until then.
Reply Library::UpFileBlockF(int ch, std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::UpFileBlockF(ch, data, address, count, r, t); });
}
Reply Library::UpFileBlockE(int ch, std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::UpFileBlockE(ch, data, address, count, r, t); });
}
Reply Library::UpFileBlockU(int ch, std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::UpFileBlockU(ch, data, address, count, r, t); });
}
// The opposite direction: `data` is only read and must hold `count` bytes from its start, whatever
// the address is.
Reply Library::DownFileBlockF(int ch, const std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::DownFileBlockF(ch, data, address, count, r, t); });
}
Reply Library::DownFileBlockE(int ch, const std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::DownFileBlockE(ch, data, address, count, r, t); });
}
Reply Library::DownFileBlockU(int ch, const std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::DownFileBlockU(ch, data, address, count, r, t); });
}
// No count is passed, so the library cannot be told of a smaller buffer: `data256` needs room for
// 256 bytes even if fewer are wanted.
Reply Library::ReadBackChipF(int ch, std::uint8_t* data256, int address) {
    return Plain([&](auto r, auto t) { ::ReadBackChipF(ch, data256, address, r, t); });
}
// Unlike Flash and user row, EEprom is read with a count, so the buffer needs just that many
// bytes.
Reply Library::ReadBackChipE(int ch, std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::ReadBackChipE(ch, data, address, count, r, t); });
}
Reply Library::ReadBackChipU(int ch, std::uint8_t* data256, int address) {
    return Plain([&](auto r, auto t) { ::ReadBackChipU(ch, data256, address, r, t); });
}
// A block of 256 bytes is read from `data256` with no length given, so a shorter last piece has to
// be filled up by the caller first.
Reply Library::DownProgBlockF(int ch, const std::uint8_t* data256, int address) {
    return Plain([&](auto r, auto t) { ::DownProgBlockF(ch, data256, address, r, t); });
}
// Takes a count as its read-back partner does, so a short EEprom piece needs no filling up.
Reply Library::DownProgBlockE(int ch, const std::uint8_t* data, int address, int count) {
    return Plain([&](auto r, auto t) { ::DownProgBlockE(ch, data, address, count, r, t); });
}
// The user row follows the Flash rule: a full 256-byte buffer, however small the row is.
Reply Library::DownProgBlockU(int ch, const std::uint8_t* data256, int address) {
    return Plain([&](auto r, auto t) { ::DownProgBlockU(ch, data256, address, r, t); });
}

}  // namespace tavox::station

/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * TavoxLink for C++: a header-only companion to tavoxlink.h. It links nothing of its own and
 * changes no rule of the C interface; it only spares every C++ caller the same few lines:
 *
 *  - tavoxlink::Call runs one function with a fresh result variable and a full-size text
 *    buffer and returns both as a tavoxlink::Result;
 *  - tavoxlink::Kind sorts a result code into what a caller does next;
 *  - tavoxlink::MemoryArea picks the F (Flash), E (EEprom) or U (user row) block function;
 *  - tavoxlink::CardName is the name under which a programmer stores a project file;
 *  - tavoxlink::UsesVirtualProgrammers tells whether the library plays the programmers.
 *
 *     const tavoxlink::Result opened = tavoxlink::Call([&](int32_t* result, char* text) {
 *         OpenAfile(channel, "Board.pack", result, text);
 *     });
 *     if (!opened.Is(resOk))
 *         std::cerr << tavoxlink::Message(opened) << '\n';
 *
 * The thread rules of tavoxlink.h hold unchanged: the calls of one channel from one thread.
 */
#ifndef TAVOXLINK_HPP
#define TAVOXLINK_HPP

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tavoxlink.h"

namespace tavoxlink {

/* ---- Results ---------------------------------------------------------------------------- */

// The outcome of one call: the result variable and the text the library wrote.
struct Result {
    std::int32_t code = resNone;
    std::string text;

    bool Is(TPrgResult expected) const { return code == expected; }
    // "resOk", or "?" for a code outside the enumeration.
    const char* Name() const { return TPrgResultName(code); }
};

// A result with the number a call reports besides (GetFuses' value, GetTargVolt's millivolts,
// GetProgIDs' count).
struct ValueResult {
    std::int32_t value = 0;
    Result result;
};

// Runs `call(int32_t* result, char* text)` once. `preset` is the result variable's value before
// the call: a function that has nothing to report leaves it as it is.
template <typename Function>
Result Call(Function&& call, std::int32_t preset = resNone) {
    std::int32_t code = preset;
    std::array<char, TAVOX_TEXT_MAX + 1> text{};
    call(&code, text.data());
    text.back() = '\0';  // the library never writes more than TAVOX_TEXT_MAX; this one is ours
    return Result{code, text.data()};
}

// Runs `call(int32_t* value, int32_t* result, char* text)` once, for the calls that report a
// number besides their result.
template <typename Function>
ValueResult CallWithValue(Function&& call, std::int32_t preset = resNone) {
    ValueResult out;
    out.result =
        Call([&](std::int32_t* result, char* text) { call(&out.value, result, text); }, preset);
    return out;
}

// What a caller does with a result code.
enum class Kind {
    Success,   // the call did what was asked (resOk, progDone, progFound, progIdle, MMCok)
    Running,   // an erase, program or verify phase of a running cycle
    Busy,      // the channel or the programmer is held by another call (progBusy, MMCprogBusy)
    NoAnswer,  // nothing came back: no programmer, a communication error or a time-out
    Failure,   // the programmer or the target refused or failed
};

inline Kind KindOf(std::int32_t code) {
    switch (code) {
        case resOk:
        case progDone:
        case progFound:
        case progIdle:
        case MMCok:
            return Kind::Success;
        case progBusy:
        case MMCprogBusy:
            return Kind::Busy;
        case noProg:
        case progComErr:
        case progTimeOutErr:
            return Kind::NoAnswer;
        default:
            return TavoxLinkCycleRunning(code) ? Kind::Running : Kind::Failure;
    }
}

// Whether a GetProgStatus answer means the cycle still runs (resOk right after the start
// included; progBusy not: see TavoxLinkCycleRunning).
inline bool CycleRunning(std::int32_t code) {
    return TavoxLinkCycleRunning(code) != 0;
}

// The library's text, or the result's name and number where the library wrote none
// ("VerifyErr (27)").
inline std::string Message(const Result& result) {
    if (!result.text.empty())
        return result.text;
    return std::string(result.Name()) + " (" + std::to_string(result.code) + ")";
}

/* ---- Memory areas and the block functions ---------------------------------------------- */

enum class MemoryArea { Flash, EEprom, UserRow };

// The letter the function names carry: F, E, U.
constexpr char AreaLetter(MemoryArea area) {
    return area == MemoryArea::Flash ? 'F' : area == MemoryArea::EEprom ? 'E' : 'U';
}

// ReadBackChip and DownProgBlock move whole pages of this size for Flash and the user row.
constexpr std::int32_t kPageSize = 256;
// DownOverBlock writes at most this many bytes, all within one page.
constexpr std::int32_t kOverBlockMax = 32;

// Reads `count` bytes at `address` of the open project file into `data`.
inline Result UpFileBlock(std::int32_t channel, MemoryArea area, std::uint8_t* data,
                          std::int32_t address, std::int32_t count) {
    return Call([&](std::int32_t* result, char* text) {
        switch (area) {
            case MemoryArea::Flash:
                UpFileBlockF(channel, data, address, count, result, text);
                break;
            case MemoryArea::EEprom:
                UpFileBlockE(channel, data, address, count, result, text);
                break;
            case MemoryArea::UserRow:
                UpFileBlockU(channel, data, address, count, result, text);
                break;
        }
    });
}

// Writes `count` bytes at `address` into the open project file.
inline Result DownFileBlock(std::int32_t channel, MemoryArea area, const std::uint8_t* data,
                            std::int32_t address, std::int32_t count) {
    return Call([&](std::int32_t* result, char* text) {
        switch (area) {
            case MemoryArea::Flash:
                DownFileBlockF(channel, data, address, count, result, text);
                break;
            case MemoryArea::EEprom:
                DownFileBlockE(channel, data, address, count, result, text);
                break;
            case MemoryArea::UserRow:
                DownFileBlockU(channel, data, address, count, result, text);
                break;
        }
    });
}

// Overwrites 1 to kOverBlockMax bytes of the next cycle's data (a serial number, say).
inline Result DownOverBlock(std::int32_t channel, MemoryArea area, const std::uint8_t* data,
                            std::int32_t address, std::int32_t count) {
    return Call([&](std::int32_t* result, char* text) {
        switch (area) {
            case MemoryArea::Flash:
                DownOverBlockF(channel, data, address, count, result, text);
                break;
            case MemoryArea::EEprom:
                DownOverBlockE(channel, data, address, count, result, text);
                break;
            case MemoryArea::UserRow:
                DownOverBlockU(channel, data, address, count, result, text);
                break;
        }
    });
}

// Reads from the target chip: a kPageSize page for Flash and the user row (`count` is not
// used), `count` bytes for EEprom.
inline Result ReadBackChip(std::int32_t channel, MemoryArea area, std::uint8_t* data,
                           std::int32_t address, std::int32_t count = kPageSize) {
    return Call([&](std::int32_t* result, char* text) {
        switch (area) {
            case MemoryArea::Flash:
                ReadBackChipF(channel, data, address, result, text);
                break;
            case MemoryArea::EEprom:
                ReadBackChipE(channel, data, address, count, result, text);
                break;
            case MemoryArea::UserRow:
                ReadBackChipU(channel, data, address, result, text);
                break;
        }
    });
}

// Programs the target chip directly: a kPageSize page for Flash and the user row (`count` is
// not used), `count` bytes for EEprom.
inline Result DownProgBlock(std::int32_t channel, MemoryArea area, const std::uint8_t* data,
                            std::int32_t address, std::int32_t count = kPageSize) {
    return Call([&](std::int32_t* result, char* text) {
        switch (area) {
            case MemoryArea::Flash:
                DownProgBlockF(channel, data, address, result, text);
                break;
            case MemoryArea::EEprom:
                DownProgBlockE(channel, data, address, count, result, text);
                break;
            case MemoryArea::UserRow:
                DownProgBlockU(channel, data, address, result, text);
                break;
        }
    });
}

/* ---- Project files on the card ---------------------------------------------------------- */

// The file name part of a path: what follows its last '/' or '\', without a drive ("C:").
// Backslashes count because a card name cannot hold one and callers may pass Windows paths.
inline std::string_view FileNamePart(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        path.remove_prefix(2);
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

namespace detail {

constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kCardBaseLength = 8;

inline std::string_view WithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace detail

// The extension of the file name part, from its last dot on, upper-cased and cut to 64
// characters; empty when the name has no dot.
inline std::string ProjectExtension(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot, detail::kMaxNameLength));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return extension;
}

// Whether DownloadFile takes a file with this (upper-cased) extension: ".PACK", ".PAC", or one
// beginning ".EN" (encrypted) or ".PK".
inline bool IsProjectExtension(std::string_view extension) {
    return extension == ".PACK" || extension == ".PAC" || extension.starts_with(".EN") ||
           extension.starts_with(".PK");
}

// The name under which DownloadFile stores a PC file on the card: the file name without its
// extension and blanks, cut to 8 characters, with the PC file's upper-cased extension
// ("/home/line/Line Board.pack" becomes "LineBoar.PACK").
inline std::string CardName(std::string_view path) {
    const std::string_view name = FileNamePart(path).substr(0, detail::kMaxNameLength);
    std::string base(detail::WithoutExtension(name));
    std::erase(base, ' ');
    base.resize(std::min(base.size(), detail::kCardBaseLength));
    // A dot still left in the cut name starts the extension that the PC file's one replaces.
    return std::string(detail::WithoutExtension(base)) + ProjectExtension(path);
}

/* ---- Virtual programmers ---------------------------------------------------------------- */

// The setting that makes the library play programmers instead of talking to USB: TAVOX_SIM when
// it is set and not empty, else nullptr. The library itself decides by this.
inline const char* VirtualProgrammersSetting() {
    const char* setting = std::getenv("TAVOX_SIM");
    return setting != nullptr && *setting != '\0' ? setting : nullptr;
}

// No chip is touched: what such a run records is marked simulated.
inline bool UsesVirtualProgrammers() {
    return VirtualProgrammersSetting() != nullptr;
}

// What a program says on start when it runs on virtual programmers; empty otherwise.
inline std::string VirtualProgrammersNotice(std::string_view program) {
    if (!UsesVirtualProgrammers())
        return {};
    return std::string(program) +
           ": running on virtual programmers (TAVOX_SIM): no chip is programmed, and records "
           "are marked simulated";
}

}  // namespace tavoxlink

#endif /* TAVOXLINK_HPP */

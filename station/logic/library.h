// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's seam to the library's exported functions: each call with fresh buffers and its
// outputs as values, through the C++ companion. Virtual so that the logic tests can fake single
// calls; it holds no state, so channel workers may call it at once.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "tavoxlink.hpp"

namespace tavox::station {

// The result code and text of one call.
using Reply = tavoxlink::Result;
// A reply with a number (GetFuses, GetTargVolt) or a list count (GetProgIDs).
using ValueReply = tavoxlink::ValueResult;

// A reply's text as the station shows it (the library's texts are 8-bit).
inline QString Text(const Reply& reply) {
    return QString::fromLatin1(reply.text.data(), static_cast<qsizetype>(reply.text.size()));
}

class Library {
  public:
    virtual ~Library() = default;

    // `preset` is the result variable's value before the call: the library leaves it where it
    // has nothing to report.
    virtual void AbortAll();
    virtual ValueReply GetProgIDs();  // value = count, text = serial lines
    virtual Reply InitChannel(int ch);
    virtual Reply ClosePort(int ch);
    virtual Reply CheckProgrammer(int ch);
    virtual Reply GetFileNames(int ch);
    virtual Reply GetProgStatus(int ch);

    virtual Reply GetFileState(int ch);
    virtual Reply OpenAfile(int ch, const QString& name);
    virtual Reply CloseAfile(int ch);
    virtual Reply CheckAfile(int ch, const QString& name);
    virtual Reply DeleteAfile(int ch, const QString& name);
    virtual Reply GetProjParams(int ch, const QString& name);
    virtual Reply DownloadFile(int ch, const QString& path, std::int32_t preset);

    virtual Reply ProgDevice(int ch);
    virtual Reply VerifyDevice(int ch);
    virtual Reply VerifyFlashOnly(int ch);
    virtual Reply EraseDeviceX(int ch);
    virtual Reply ProgFlash(int ch);
    virtual Reply ProgEEprom(int ch);
    virtual Reply ProgUsrRow(int ch);
    virtual Reply ProgFuses(int ch);
    virtual Reply ProgLockBits(int ch);
    virtual Reply CheckDevice(int ch);
    virtual ValueReply GetTargVolt(int ch);
    virtual ValueReply GetFuses(int ch, std::uint32_t selector);

    // Block transfers on one memory area: `data` holds at least the bytes the call reads or
    // writes. ReadBackChip and DownProgBlock move a whole page for Flash and the user row
    // (`count` is not used there).
    virtual Reply DownOverBlock(int ch, tavoxlink::MemoryArea area,
                                const std::vector<std::uint8_t>& data, int address);
    virtual Reply UpFileBlock(int ch, tavoxlink::MemoryArea area, std::uint8_t* data, int address,
                              int count);
    virtual Reply DownFileBlock(int ch, tavoxlink::MemoryArea area, const std::uint8_t* data,
                                int address, int count);
    virtual Reply ReadBackChip(int ch, tavoxlink::MemoryArea area, std::uint8_t* data, int address,
                               int count);
    virtual Reply DownProgBlock(int ch, tavoxlink::MemoryArea area, const std::uint8_t* data,
                                int address, int count);
};

}  // namespace tavox::station

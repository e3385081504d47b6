// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The channel operations behind the exported functions, one family per file of this folder.
//
// Each takes the channel, its inputs and the two outputs: `result`, the caller's own result
// variable (an operation that leaves it unchanged leaves the caller's value), and `text`, which
// starts empty.
#pragma once

#include <cstdint>
#include <string>

#include "channels/usb_reader.h"

namespace tavox::protocol {

// The memory area of a block operation, numbered as the exported functions hand it over.
enum class Area : std::uint8_t { Flash = 1, EEprom = 2, UserRow = 3 };

enum class Cycle : std::uint8_t {
    ProgDevice,
    ProgFlash,
    ProgEEprom,
    ProgUsrRow,
    ProgFuses,
    ProgLockBits,
    VerifyDevice,
    VerifyFlashOnly,
    VerifyEEpromOnly,
};

enum class Erase : std::uint8_t { Device, DeviceX, DeviceUsr };

// Identification and memory card check.
void InitChannel(TUSBreader& ch, std::int32_t& result, std::string& text);
void CheckProgrammer(TUSBreader& ch, std::int32_t& result, std::string& text);

// Project files on the memory card.
void GetFileNames(TUSBreader& ch, std::int32_t& result, std::string& text);
void CheckAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                std::string& text);
void OpenAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
               std::string& text);
void GetFileState(TUSBreader& ch, std::int32_t& result, std::string& text);
void CloseAfile(TUSBreader& ch, std::int32_t& result, std::string& text);
void DeleteAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                 std::string& text);

// Download of a project file from the PC.
void DownloadFile(TUSBreader& ch, const std::string& path, std::int32_t& result, std::string& text);

// Parameter record of a project file.
void GetProjParams(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                   std::string& text);

// Cycles, erase and blank check; the status poll updates StatusCode and StatusText.
void StartCycle(TUSBreader& ch, Cycle cycle, std::int32_t& result, std::string& text);
void PollStatus(TUSBreader& ch);
void EraseDevice(TUSBreader& ch, Erase kind, std::int32_t& result, std::string& text);
void CheckDevice(TUSBreader& ch, std::int32_t& result, std::string& text);

// Block transfers between the PC, the open project file and the target chip.
void DownFileBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text);
void UpFileBlock(TUSBreader& ch, Area area, std::uint8_t* data, std::int32_t address,
                 std::int32_t count, std::int32_t& result, std::string& text);
void DownOverBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text);
void DownProgBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text);
void ReadBackChip(TUSBreader& ch, Area area, std::uint8_t* data, std::int32_t address,
                  std::int32_t count, std::int32_t& result, std::string& text);

// Fuses, target voltage, target release.
void GetFuses(TUSBreader& ch, std::uint32_t selector, std::int32_t& value, std::int32_t& result,
              std::string& text);
void GetTargVolt(TUSBreader& ch, std::int32_t& voltage, std::int32_t& result, std::string& text);
void ReleaseTarget(TUSBreader& ch, std::int32_t& result, std::string& text);

}  // namespace tavox::protocol

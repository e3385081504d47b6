// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What the host says to a Tavox programmer and what the programmer's single answer bytes mean,
// named by what they do. The enumerators are the bytes on the wire.
//
// The virtual programmer keeps its own reading of these bytes on purpose: a misreading here must
// not be mirrored there.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tavox {

// The bytes a command's packets carry, for the send primitives.
template <typename Code>
requires std::is_enum_v<Code>
constexpr std::uint8_t WireByte(Code code) {
    return static_cast<std::uint8_t>(code);
}

// The first byte of a command packet: who is to answer it.
enum class CommandGroup : std::uint8_t {
    BootLoader = 0,  // answers even a programmer whose firmware is lost
    Firmware = 2,
};

// The second byte of a command packet.
enum class Command : std::uint8_t {
    Identify = 'I',  // boot loader group; the only command outside the firmware group
    CardState = 'G',
    CardCheck = 'C',
    ListFiles = 'l',
    CheckFile = 'c',
    DeleteFile = 'e',
    DownloadTimeStamp = 'D',
    DownloadFile = 'd',
    QueryProtection = 'a',
    ProjectParameters = 'A',
    TargetVoltage = 'T',
    ReleaseTarget = 'r',
    FileCommand = 'Q',  // one more packet follows: a FileCommand
};

constexpr CommandGroup GroupOf(Command command) {
    return command == Command::Identify ? CommandGroup::BootLoader : CommandGroup::Firmware;
}

// The packet after Command::FileCommand: operations on the open project file and its target.
enum class FileCommand : std::uint8_t {
    OpenFile = 'O',
    CloseFile = 'C',
    FileState = 's',
    FileName = 'N',
    BlankCheck = 'c',
    EraseDevice = 'E',
    EraseDeviceX = 'G',
    EraseDeviceUsr = 'R',
    ProgDevice = 'P',
    ProgFlash = 'f',
    ProgEEprom = 'e',
    ProgUsrRow = 'U',
    ProgFuses = 'F',
    ProgLockBits = 'L',
    VerifyDevice = 'V',
    VerifyFlashOnly = 'v',
    VerifyEEpromOnly = 'd',
    ReadFuse = 'g',
    BlockAccess = 'u',  // one more packet follows: a BlockCommand or a memory letter
};

// The packet after FileCommand::BlockAccess. A file block write sends the memory letter instead.
enum class BlockCommand : std::uint8_t {
    ProgramChipBlock = 'D',
    ReadBackChip = 'U',
    ReadFileBlock = 'r',
    OverwriteBlock = 'P',
};

// Single answer bytes with a fixed meaning.
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;  // also what a receive gives when nothing came
inline constexpr std::uint8_t CR = 0x0D;   // "ready for the data" and "block taken"

// What the programmer reports about the target chip, at a cycle start, before a chip block and
// after one.
enum class TargetCondition : std::uint8_t {
    Ready = 0,
    PowerDown = 1,
    WrongSignature = 3,
    Protected = 4,
    NotEmpty = 5,
    VerifyError = 6,
    LinkError = 7,
    TimedOut = 8,
};

// The bytes a running cycle sends on its own, as the status poll reads them.
enum class CycleStatus : std::uint8_t {
    Done = 0,
    PowerDown = 1,
    WrongSignature = 3,
    Protected = 4,
    NotEmpty = 5,
    VerifyError = 6,
    TimedOut = 8,
    CountExceeded = 15,
    LimitExceeded = 'L',
    ErasingChip = 'c',
    FlashPhase = 'F',
    FlashPhaseToo = 'f',
    EEpromPhase = 'E',
    EEpromPhaseToo = 'e',
    UserRowPhase = 'U',
    UserRowPhaseToo = 'u',
};

}  // namespace tavox

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What travels on the wire, as the programmer's firmware sees it: answer bytes, condition bytes
// and the status bytes of a running cycle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavox::sim {

// The first byte of a command packet: who is to answer it.
enum class Group : std::uint8_t {
    BootLoader = 0,  // identification only; it answers even without firmware
    Firmware = 2,
};

// The second byte of a command packet.
enum class Request : std::uint8_t {
    Identify = 'I',  // of the boot loader group
    ReportCard = 'G',
    CheckCard = 'C',
    ListNames = 'l',
    CheckName = 'c',
    DeleteFile = 'e',
    TimeStamp = 'D',
    Download = 'd',
    Protection = 'a',
    Parameters = 'A',
    Voltage = 'T',
    ReleaseTarget = 'r',
    OnOpenFile = 'Q',  // a FileRequest follows
};

// The packet after Request::OnOpenFile.
enum class FileRequest : std::uint8_t {
    Open = 'O',
    Close = 'C',
    State = 's',
    Name = 'N',
    BlankCheck = 'c',
    EraseChip = 'E',
    EraseChipAndUserRow = 'G',
    EraseUserRow = 'R',
    ProgramAll = 'P',
    ProgramFlash = 'f',
    ProgramEeprom = 'e',
    ProgramUserRow = 'U',
    WriteFuses = 'F',
    WriteLockBits = 'L',
    VerifyAll = 'V',
    VerifyFlash = 'v',
    VerifyEeprom = 'd',
    ReadFuse = 'g',
    Block = 'u',  // a BlockRequest or a memory letter follows
};

// The packet after FileRequest::Block; a file block write names its memory letter instead.
enum class BlockRequest : std::uint8_t {
    ProgramChip = 'D',
    Overwrite = 'P',
    ReadFile = 'r',
    ReadChip = 'U',
};

// Which byte of the target a fuse read asks for.
enum class FuseSelector : std::uint8_t {
    LockBits = 'L',
    Fuse0 = 'F',
    Fuse1 = 'H',
    Fuse2 = 'E',
    Fuse3 = 'I',
    Fuse4 = 'J',
    Fuse5 = 'K',
    Calibration0 = '0',
    Calibration1 = '1',
    Calibration2 = '2',
    Calibration3 = '3',
};

// Answer bytes with a fixed meaning.
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCr = 0x0D;
// A download block whose checksum does not match: not NAK, which the host reads as "still busy".
inline constexpr std::uint8_t kBlockRejected = 0x18;

// What the firmware reports about the target chip.
inline constexpr std::uint8_t kTargetOk = 0;
inline constexpr std::uint8_t kPowerDown = 1;
inline constexpr std::uint8_t kWrongSignature = 3;
inline constexpr std::uint8_t kProtected = 4;
inline constexpr std::uint8_t kNotEmpty = 5;
inline constexpr std::uint8_t kVerifyError = 6;

// Status bytes a cycle sends on its own.
inline constexpr std::uint8_t kCycleDone = 0;
inline constexpr std::uint8_t kCountExceeded = 15;
inline constexpr std::uint8_t kLimitExceeded = 'L';
inline constexpr std::uint8_t kErasing = 'c';
inline constexpr std::uint8_t kFlashPage = 'F';
inline constexpr std::uint8_t kEepromPage = 'E';
inline constexpr std::uint8_t kUserRow = 'U';

// Every IN packet starts with two bytes the host skips: the payload length, little-endian.
inline constexpr std::size_t kInHeaderSize = 2;
// The card's name slots and the longest name a short string carries.
inline constexpr std::size_t kCardSlots = 15;
inline constexpr std::size_t kMaxNameLength = 64;
// A project-file block of a download.
inline constexpr std::size_t kDownloadBlockSize = 128;
// The block of a chip transfer (Flash and user row; EEprom takes a count).
inline constexpr std::size_t kChipBlockSize = 256;
// The most bytes one overwrite block may carry.
inline constexpr std::size_t kMaxOverwrite = 32;

}  // namespace tavox::sim

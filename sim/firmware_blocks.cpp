// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Block transfers between the host and either the target chip or the open project.
#include <algorithm>

#include "sim/firmware.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

Bytes WordPacket(std::uint16_t w) {
    Bytes p(2);
    Put16(p, 0, w);
    return p;
}

// A project image holds the data up to its last programmed byte; the part's memory goes on
// beyond it, unprogrammed (0xFF).
Bytes ImageBytes(const Bytes& image, std::uint64_t address, std::size_t count) {
    // Starting from 0xFF makes bytes past the image read as unprogrammed: an image of 10 bytes
    // read at 8 for 4 gives bytes 8 and 9, then 0xFF twice.
    Bytes out(count, 0xFF);
    for (std::size_t i = 0; i < count && address + i < image.size(); ++i)
        out[i] = image[address + i];
    return out;
}

// Puts a block into an image, which grows (filled with 0xFF) as far as the block programs bytes
// beyond its end.
void PutIntoImage(Bytes& image, std::uint64_t address, std::span<const std::uint8_t> data) {
    // Starting at the present size means the image never shrinks. A block 01 02 03 FF put at 8
    // into a 10-byte image gives an end of 11: the last 0xFF lies beyond it and adds nothing.
    std::uint64_t end = image.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 0xFF)
            end = std::max<std::uint64_t>(end, address + i + 1);
    }
    image.resize(end, 0xFF);
    // Inside the image a 0xFF byte is copied like any other and overwrites what was there; only
    // bytes past the new end are skipped.
    for (std::size_t i = 0; i < data.size() && address + i < image.size(); ++i)
        image[address + i] = data[i];
}

}  // namespace

Task<std::optional<Bytes>> Firmware::ReceiveData(std::size_t count) {
    Bytes data;
    data.reserve(count);
    // Each data byte comes in a packet of its own. A packet of another size ends the transfer with
    // nullopt, and a count of 0 returns an empty block without waiting.
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::uint8_t> b = co_await ReceiveByte();
        if (!b)
            co_return std::nullopt;
        data.push_back(*b);
    }
    co_return data;
}

Task<> Firmware::BlockTransfer() {
    // Every transfer works on the open project.
    const bool usable = OpenProject() != nullptr;
    const AnswerTiming& timing = state_.config.faults.block;
    if (!AnswerTimed(usable ? kAck : kNak, timing) || !usable)
        co_return;
    // A late answer finds the host gone: it has given up on the transfer.
    if (timing.mode == AnswerTiming::Mode::Late)
        co_return;
    const std::optional<std::uint8_t> sub = co_await ReceiveByte();
    if (!sub)
        co_return;
    switch (static_cast<BlockRequest>(*sub)) {
        case BlockRequest::ProgramChip:
            co_await ProgramBlock();
            co_return;
        case BlockRequest::Overwrite:
            co_await OverwriteBlock();
            co_return;
        case BlockRequest::ReadFile:
            co_await ReadFileBlock();
            co_return;
        case BlockRequest::ReadChip:
            co_await ReadBackChip();
            co_return;
    }
    // Else a file block write, named by its small memory letter.
    switch (*sub) {
        case 'f':
        case 'e':
        case 'u':
            co_await WriteFileBlock(*AreaFromLetter(*sub));
            break;
        default:
            Answer(kNak);
            break;
    }
}

bool Firmware::ChecksumMatches(std::span<const std::uint8_t> data, std::uint16_t sum) const {
    // With the checksum fault on, every block from the host is refused, even one whose sum is
    // right.
    return !state_.config.faults.checksumErrors && sum == Sum16(data);
}

std::uint16_t Firmware::ChecksumOf(std::span<const std::uint8_t> data) const {
    const std::uint16_t sum = Sum16(data);
    // The fault makes the sum wrong by one; the cast wraps 0xFFFF to 0, which still differs.
    return state_.config.faults.checksumErrors ? static_cast<std::uint16_t>(sum + 1) : sum;
}

std::uint8_t Firmware::DirectAccessCondition() const {
    // Dereferences the open project, so it may be called only after BlockTransfer has checked for
    // one. The lock is looked at last: another condition, if there is one, is reported in place of
    // kProtected.
    const std::uint8_t condition = state_.chip.Condition(*OpenProject());
    if (condition == kTargetOk && state_.chip.Locked())
        return kProtected;
    return condition;
}

Task<> Firmware::ProgramBlock() {
    // Two answers follow each other: this one accepts the block command, the next gives the
    // target's condition.
    Answer(kAck);
    const std::uint8_t condition = DirectAccessCondition();
    Answer(condition == kTargetOk ? kAck : condition);
    if (condition != kTargetOk)
        co_return;

    const std::optional<std::uint8_t> letter = co_await ReceiveByte();
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    if (!letter || !address)
        co_return;
    const std::optional<Area> area = AreaFromLetter(*letter);
    // Only an EEPROM block brings a count. For Flash and user row the host sends no such packet
    // and the block is always kChipBlockSize bytes, so waiting for a count there would swallow the
    // first data byte.
    std::size_t count = kChipBlockSize;
    if (area == Area::Eeprom) {
        const std::optional<std::uint16_t> n = co_await ReceiveWord();
        if (!n)
            co_return;
        count = *n;
    }
    // The area is tested first because Fits dereferences it. The count limit matters for EEPROM,
    // where the host chooses it.
    if (!area || count == 0 || count > kChipBlockSize ||
        !state_.chip.Fits(*area, *address, count)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    // Data and sum are both read before either is judged, which keeps the packets in step with the
    // host.
    const std::optional<Bytes> data = co_await ReceiveData(count);
    const std::optional<std::uint16_t> sum = co_await ReceiveWord();
    if (!data || !sum)
        co_return;
    if (!ChecksumMatches(*data, *sum)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    // The checksum has already been accepted, so a damaged block never reaches the chip.
    if (*area == Area::UserRow) {
        state_.chip.RewriteUserRow(*address, *data);
    } else {
        state_.chip.Write(*area, *address, *data);
    }
    // The low voltage fault replaces the result after the write has been made, so the chip may
    // have changed although kPowerDown is reported.
    if (state_.config.faults.lowVoltage) {
        Answer(kPowerDown);
    } else {
        // The result comes from comparing the chip with the block, not from the write itself.
        Answer(state_.chip.Holds(*area, *address, *data) ? kTargetOk : kVerifyError);
    }
}

Task<> Firmware::OverwriteBlock() {
    const std::optional<std::uint8_t> letter = co_await ReceiveByte();
    if (!letter)
        co_return;
    // An area with an empty image is refused below, so an overwrite can extend existing data but
    // not create an area the project lacks.
    const std::optional<Area> area = AreaFromLetter(*letter);
    // Overwrite blocks name the area with a capital letter.
    if (!area || *letter < 'A' || *letter > 'Z' ||
        ProjectImage(state_.open->project, *area).empty()) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    const std::optional<std::uint8_t> count = co_await ReceiveByte();
    if (!address || !count)
        co_return;
    // Anywhere in the part's memory, within one page.
    const std::uint64_t end = std::uint64_t{*address} + *count;
    // The sum is 64 bits wide, so an address near 2^32 cannot wrap. The last byte, end - 1, must
    // lie in the same block as the first: with blocks of 256 bytes, address 250 takes 6 bytes but
    // not 7. A count of 0 is ruled out first, as end - 1 would wrap at address 0.
    const bool valid = *count >= 1 && *count <= kMaxOverwrite &&
                       state_.chip.Fits(*area, *address, *count) &&
                       *address / kChipBlockSize == (end - 1) / kChipBlockSize;
    if (!valid) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<Bytes> data = co_await ReceiveData(*count);
    const std::optional<std::uint16_t> sum = co_await ReceiveWord();
    if (!data || !sum)
        co_return;
    if (!ChecksumMatches(*data, *sum)) {
        Answer(kNak);
        co_return;
    }
    // Only the open copy changes: the next cycles program it, the card file stays as it was.
    PutIntoImage(ProjectImage(state_.open->project, *area), *address, *data);
    Answer(kAck);
}

Task<> Firmware::WriteFileBlock(Area area) {
    // The project must not be encrypted; this is settled before the host sends an address or data.
    if (OpenProject()->Encrypted()) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    const std::optional<std::uint16_t> count = co_await ReceiveWord();
    if (!address || !count)
        co_return;
    // The range is judged against the part's memory, not the image, since PutIntoImage can grow
    // the image.
    if (!state_.chip.Fits(area, *address, *count)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    const std::optional<Bytes> data = co_await ReceiveData(*count);
    const std::optional<std::uint16_t> sum = co_await ReceiveWord();
    if (!data || !sum)
        co_return;
    if (!ChecksumMatches(*data, *sum)) {
        Answer(kNak);
        co_return;
    }
    // The card file changes, and so does the open copy.
    CardFile* file = state_.card.Find(state_.open->name);
    // The file is unpacked from the card again instead of packing the open copy, because that copy
    // may hold overwrite blocks that must not reach the card.
    std::optional<Project> stored = file ? UnpackProject(file->data) : std::nullopt;
    if (!stored) {
        Answer(kNak);
        co_return;
    }
    // The same block goes into both, so the open copy keeps its overwrites elsewhere and still
    // matches the card in this range.
    for (Project* p : {&*stored, &state_.open->project})
        PutIntoImage(ProjectImage(*p, area), *address, *data);
    // The host gets kCr only when the card has taken the repacked file.
    Answer(state_.card.Replace(state_.open->name, PackProject(*stored)) ? kCr : kNak);
}

Task<> Firmware::ReadFileBlock() {
    // Encrypted contents are refused before any argument is read.
    if (OpenProject()->Encrypted()) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<std::uint8_t> letter = co_await ReceiveByte();
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    const std::optional<std::uint16_t> count = co_await ReceiveWord();
    if (!letter || !address || !count)
        co_return;
    const std::optional<Area> area = AreaFromLetter(*letter);
    // Checking the range first also bounds the count before a buffer of that size is made.
    if (!area || !state_.chip.Fits(*area, *address, *count)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    // Reads the open copy, so blocks put in by OverwriteBlock show up here although the card file
    // lacks them.
    const Bytes data = ImageBytes(ProjectImage(state_.open->project, *area), *address, *count);
    // Each byte goes out as an answer of its own, while the checksum follows as one packet of two
    // bytes. ReadBackChip sends its data as a single packet instead.
    for (const std::uint8_t b : data)
        Answer(b);
    AnswerPacket(WordPacket(ChecksumOf(data)));
}

Task<> Firmware::ReadBackChip() {
    // An encrypted project's data must not leave the chip.
    if (OpenProject()->Encrypted()) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::uint8_t condition = DirectAccessCondition();
    Answer(condition == kTargetOk ? kAck : condition);
    if (condition != kTargetOk)
        co_return;

    const std::optional<std::uint8_t> letter = co_await ReceiveByte();
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    if (!letter || !address)
        co_return;
    const std::optional<Area> area = AreaFromLetter(*letter);
    if (!area)
        co_return;
    std::size_t count = kChipBlockSize;
    if (area == Area::Eeprom) {
        const std::optional<std::uint16_t> n = co_await ReceiveWord();
        if (!n)
            co_return;
        count = std::min<std::size_t>(*n, kChipBlockSize);
    }
    // A block that begins inside the part's memory reads as erased past its end; one that
    // begins beyond it reads nothing the programmer can vouch for, and its checksum says so.
    const Bytes data = state_.chip.Read(*area, *address, count);
    const bool inside = *address < state_.chip.Size(*area);
    AnswerPacket(data);
    AnswerPacket(WordPacket(inside ? ChecksumOf(data) : static_cast<std::uint16_t>(~Sum16(data))));
}

}  // namespace tavox::sim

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

}  // namespace

Task<std::optional<Bytes>> Firmware::ReceiveData(std::size_t count) {
    Bytes data;
    data.reserve(count);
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
    switch (*sub) {
        case 'D':
            co_await ProgramBlock();
            break;
        case 'P':
            co_await OverwriteBlock();
            break;
        case 'r':
            co_await ReadFileBlock();
            break;
        case 'U':
            co_await ReadBackChip();
            break;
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

std::uint8_t Firmware::DirectAccessCondition() const {
    const std::uint8_t condition = state_.chip.Condition(*OpenProject());
    if (condition == kTargetOk && state_.chip.Locked())
        return kProtected;
    return condition;
}

Task<> Firmware::ProgramBlock() {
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
    std::size_t count = kChipBlockSize;
    if (area == Area::Eeprom) {
        const std::optional<std::uint16_t> n = co_await ReceiveWord();
        if (!n)
            co_return;
        count = *n;
    }
    if (!area || count == 0 || count > kChipBlockSize ||
        !state_.chip.Fits(*area, *address, count)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    const std::optional<Bytes> data = co_await ReceiveData(count);
    const std::optional<std::uint16_t> sum = co_await ReceiveWord();
    if (!data || !sum)
        co_return;
    if (*sum != Sum16(*data)) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    state_.chip.Write(*area, *address, *data);
    Answer(state_.chip.Holds(*area, *address, *data) ? kTargetOk : kVerifyError);
}

Task<> Firmware::OverwriteBlock() {
    const std::optional<std::uint8_t> letter = co_await ReceiveByte();
    if (!letter)
        co_return;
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
    Bytes& image = ProjectImage(state_.open->project, *area);
    const std::uint64_t end = std::uint64_t{*address} + *count;
    const bool valid = *count >= 1 && *count <= kMaxOverwrite && end <= image.size() &&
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
    if (*sum != Sum16(*data)) {
        Answer(kNak);
        co_return;
    }
    // Only the open copy changes: the next cycles program it, the card file stays as it was.
    std::copy(data->begin(), data->end(), image.begin() + *address);
    Answer(kAck);
}

Task<> Firmware::WriteFileBlock(Area area) {
    if (OpenProject()->Encrypted()) {
        Answer(kNak);
        co_return;
    }
    Answer(kAck);
    const std::optional<std::uint32_t> address = co_await ReceiveLong();
    const std::optional<std::uint16_t> count = co_await ReceiveWord();
    if (!address || !count)
        co_return;
    const Bytes& image = ProjectImage(state_.open->project, area);
    if (std::uint64_t{*address} + *count > image.size()) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    const std::optional<Bytes> data = co_await ReceiveData(*count);
    const std::optional<std::uint16_t> sum = co_await ReceiveWord();
    if (!data || !sum)
        co_return;
    if (*sum != Sum16(*data)) {
        Answer(kNak);
        co_return;
    }
    // The card file changes, and so does the open copy.
    CardFile* file = state_.card.Find(state_.open->name);
    std::optional<Project> stored = file ? UnpackProject(file->data) : std::nullopt;
    if (!stored || ProjectImage(*stored, area).size() != image.size()) {
        Answer(kNak);
        co_return;
    }
    for (Project* p : {&*stored, &state_.open->project}) {
        std::copy(data->begin(), data->end(), ProjectImage(*p, area).begin() + *address);
    }
    Answer(state_.card.Replace(state_.open->name, PackProject(*stored)) ? kCr : kNak);
}

Task<> Firmware::ReadFileBlock() {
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
    if (!area ||
        std::uint64_t{*address} + *count > ProjectImage(state_.open->project, *area).size()) {
        Answer(kNak);
        co_return;
    }
    Answer(kCr);
    const Bytes& image = ProjectImage(state_.open->project, *area);
    const std::span<const std::uint8_t> data(image.data() + *address, *count);
    for (const std::uint8_t b : data)
        Answer(b);
    AnswerPacket(WordPacket(Sum16(data)));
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
    const Bytes data = state_.chip.Read(*area, *address, count);
    AnswerPacket(data);
    AnswerPacket(WordPacket(Sum16(data)));
}

}  // namespace tavox::sim

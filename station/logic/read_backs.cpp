// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Flash and EEprom read-backs and the fuse read. A read-back holds its panel for its whole run.
#include <algorithm>
#include <exception>
#include <string>

#include <QSaveFile>
#include <QStringList>

#include "images/intel_hex.h"
#include "read_backs.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// The largest read-back: the block count is 16 bits.
constexpr std::int64_t kMaxBlocks = 0xFFFF;

// GetFuses selectors in the dialog's order: lock bits, fuses 0 to 6, calibration 0 to 3.
constexpr std::array<std::uint32_t, 12> kFuseSelectors = {'L', 'F', 'H', 'E', 'I', 'J',
                                                          'K', 'L', '0', '1', '2', '3'};

}  // namespace

// The failure signal of both read-backs. Flash and EEprom beep once more after their read step
// returns, so a failed read is heard as four beeps and a good one as a single beep.
QCoro::Task<> ReadBacks::ThreeBeeps() {
    board_.view.Beep();
    co_await board_.Pause(std::chrono::milliseconds(50));
    board_.view.Beep();
    co_await board_.Pause(std::chrono::milliseconds(50));
    board_.view.Beep();
}

// Marks the panel busy and returns the selected project's name with its file closed, or an empty
// string when the read-back must stop. The busy mark stays set on each way out, here and in the
// read steps; Flash and EEprom clear it once the read step has returned.
QCoro::Task<QString> ReadBacks::CloseForReadBack(int ch) {
    board_.SetBusy(true);
    board_.SetGaugeValue(ch, 0);
    const QString name = board_.SelectedFile(ch);
    if (name.isEmpty()) {
        board_.NoFileReport(ch);
        co_return QString();
    }
    if (!co_await board_.OpenIfNone(ch, name)) {
        co_return QString();
    }
    co_await board_.Lib(ch, [this, ch] { return board_.library.CloseAfile(ch); });
    board_.SetProgStatus(ch, text::kFileClosed);
    co_return name;
}

// The counterpart of CloseForReadBack: the same project is opened again before the chip is read.
// The name is held by reference across the awaits, so the caller has to keep its string alive
// until this task ends; both callers keep it as a local.
QCoro::Task<bool> ReadBacks::Reopen(int ch, const QString& name) {
    const Reply open =
        co_await board_.Lib(ch, [this, ch, &name] { return board_.library.OpenAfile(ch, name); });
    board_.SetFName(ch, name);
    if (board_.IsOpenFailure(open.code)) {
        co_await board_.OpenFailed(ch, name, Text(open));
        co_return false;
    }
    board_.SetProgStatus(ch, Text(open));  // the file stays open after the read-back
    co_return true;
}

// ---- Flash ----

QCoro::Task<> ReadBacks::Flash(int ch) {
    // No option is set here: a panel without a selected file is handled in CloseForReadBack, which
    // reports it and returns an empty name.
    const auto operation = board_.OpenOperation(ch, {});
    if (!operation) {
        co_return;
    }
    const bool read = co_await ReadFlashBlocks(ch);
    // Cleared before the image is offered, so the panel is not marked busy while a dialog waits
    // for the operator.
    board_.SetBusy(false);
    board_.view.Beep();
    if (read) {
        // What the project programs, as `tavox readback --area flash` saves it.
        const auto size =
            static_cast<std::size_t>(std::max<std::int64_t>(board_.Panel(ch).Params.FlashSize, 0));
        // The size is the project's, not that of the whole blocks read: with a FlashSize of 1000,
        // 4 blocks or 1024 bytes are read and 1000 bytes are offered.
        co_await OfferImage(ch, QStringLiteral("flash"), size);
    }
}

QCoro::Task<bool> ReadBacks::ReadFlashBlocks(int ch) {
    const QString name = co_await CloseForReadBack(ch);
    if (name.isEmpty()) {
        co_return false;
    }
    // Fetched anew on each run, even if the panel already has parameters, because the number of
    // blocks to read comes from FlashSize.
    const Reply params = co_await board_.Lib(
        ch, [this, ch, &name] { return board_.library.GetProjParams(ch, name); });
    if (params.code != resOk) {
        co_await board_.ParamUploadFailed(name);
        co_return false;
    }
    board_.StoreParams(ch, Text(params));
    board_.SetEncrypted(ch, board_.Panel(ch).Params.Encrypted());
    if (!co_await Reopen(ch, name)) {
        co_return false;
    }

    // A negative size counts as 0. With no blocks the loop below makes no library call, the read
    // ends as OK, and OfferImage stops at the empty image.
    const std::int64_t size = std::max<std::int64_t>(board_.Panel(ch).Params.FlashSize, 0);
    // Rounded up to whole blocks: 1000 / 256 is 3 with a remainder, so 4 blocks; 1024 gives
    // exactly 4.
    const std::int64_t blocks = size / 256 + (size % 256 != 0 ? 1 : 0);
    board_.SetGaugeValue(ch, 0);
    board_.SetGaugeMax(ch, static_cast<int>(blocks - 1));
    // 65535 blocks, 16776960 bytes, still pass; one byte more needs 65536 blocks and is refused.
    // The limit also bounds the allocation below and keeps the address well within an int.
    if (blocks > kMaxBlocks) {
        // Does not fit the read-back area: refused before the first block.
        board_.SetFName(ch, QStringLiteral("read flash error"));
        board_.SetChannelStatus(ch, QStringLiteral(" read flash error"));
        co_await ThreeBeeps();
        co_return false;
    }
    // Each run reads into its own area, so two panels never write one buffer at once.
    std::vector<std::uint8_t> area(static_cast<std::size_t>(blocks) * 256, 0);
    int address = 0;
    for (std::int64_t i = 0; i < blocks; ++i) {
        board_.SetGaugeValue(ch, board_.Panel(ch).GaugeValue + 1);
        // A raw pointer into the area, handed to the library step. It stays valid because the area
        // is not resized in the loop and is moved away after the awaited step has finished.
        std::uint8_t* block = area.data() + 256 * i;
        const Reply reply = co_await board_.Lib(ch, [this, ch, block, address] {
            return board_.library.ReadBackChip(ch, Area::Flash, block, address,
                                               tavoxlink::kPageSize);
        });
        if (reply.code != resOk) {
            // A broken read is kept too: if the third block fails, the first 512 bytes hold what
            // was read and the blocks after the failed one are still zero. Returning false keeps
            // it from being offered for saving.
            board_.KeepReadBack(std::move(area));
            board_.SetFName(ch, QStringLiteral("read flash error"));
            board_.SetChannelStatus(ch, QStringLiteral(" read flash error"));
            co_await ThreeBeeps();
            co_return false;
        }
        address += 256;
    }
    board_.KeepReadBack(std::move(area));
    board_.SetGaugeValue(ch, 0);
    board_.SetFName(ch, QStringLiteral("read flash OK"));
    board_.SetChannelStatus(ch, QStringLiteral(" read flash finish"));
    co_return true;
}

// ---- EEprom ----

QCoro::Task<> ReadBacks::EEprom(int ch) {
    const auto operation = board_.OpenOperation(ch, {});
    if (!operation) {
        co_return;
    }
    const bool read = co_await ReadEEpromBlock(ch);
    board_.SetBusy(false);
    board_.view.Beep();
    if (read) {
        // The full 256 bytes that ReadEEpromBlock reads, whatever the project's parameters say.
        co_await OfferImage(ch, QStringLiteral("eeprom"), 256);
    }
}

QCoro::Task<bool> ReadBacks::ReadEEpromBlock(int ch) {
    const QString name = co_await CloseForReadBack(ch);
    if (name.isEmpty()) {
        co_return false;
    }
    // The icon of the panel's own project; read its parameters when the panel has none.
    if (board_.Panel(ch).ParamsKnown) {
        board_.SetEncrypted(ch, board_.Panel(ch).Params.Encrypted());
    } else {
        // Nothing below depends on the parameters, since the read length is fixed, so the read
        // goes on without checking them.
        co_await board_.RefreshParams(ch);
    }
    if (!co_await Reopen(ch, name)) {
        co_return false;
    }
    board_.SetGaugeValue(ch, 0);
    board_.SetGaugeMax(ch, 1);
    board_.SetGaugeValue(ch, board_.Panel(ch).GaugeValue + 1);
    std::vector<std::uint8_t> area(256, 0);
    std::uint8_t* data = area.data();
    const Reply reply = co_await board_.Lib(ch, [this, ch, data] {
        return board_.library.ReadBackChip(ch, Area::EEprom, data, 0, 256);
    });
    // Stored before the result is checked, so a failed read replaces the previous one as well. The
    // data pointer must not be used after this move.
    board_.KeepReadBack(std::move(area));
    if (reply.code != resOk) {
        board_.SetFName(ch, QStringLiteral("read eeprom error"));
        board_.SetChannelStatus(ch, QStringLiteral(" read eeprom error"));
        co_await ThreeBeeps();
        co_return false;
    }
    board_.SetGaugeValue(ch, 0);
    board_.SetFName(ch, QStringLiteral("read eeprom OK"));
    board_.SetChannelStatus(ch, QStringLiteral(" read eeprom finish"));
    co_return true;
}

// ---- the image read ----

QCoro::Task<> ReadBacks::OfferImage(int ch, const QString& area, std::size_t size) {
    // The area name is a reference to the caller's temporary, which lives until the awaited call
    // ends; this task must be awaited where it is created.
    const TChannelPanel& panel = board_.Panel(ch);
    const QString project = board_.SelectedFile(ch);
    const std::vector<std::uint8_t>& read = board_.ReadBack();
    ReadBackImage image;
    // Copied before the first co_await: the board keeps one read-back for all panels, and another
    // panel's run may replace it while a dialog is open here. The smaller of the two sizes keeps
    // the range inside the buffer.
    image.bytes.assign(read.begin(),
                       read.begin() + static_cast<std::ptrdiff_t>(std::min(size, read.size())));
    image.title = AboutPanel(ch, panel.ProgSerNum,
                             QStringLiteral("%1 of %2, %3 bytes")
                                 .arg(area == QLatin1String("flash") ? QStringLiteral("Flash")
                                                                     : QStringLiteral("EEprom"),
                                      project)
                                 .arg(image.bytes.size()));
    if (image.bytes.empty()) {
        co_return;  // nothing to look at
    }
    if (co_await board_.view.ShowReadBack(image) != ReadBackChoice::Save) {
        co_return;
    }
    // "Alpha-flash-5A170001.hex": the project, the area and the programmer.
    const QString base = project.section(QLatin1Char('.'), 0, 0);
    // The base is the text before the first dot, so "Alpha.v2.x" gives "Alpha".
    QString suggested = base + QLatin1Char('-') + area;
    // kNoSerial is a text for display, not a number, so it is left out of the file name.
    if (!panel.ProgSerNum.isEmpty() && panel.ProgSerNum != text::kNoSerial) {
        suggested += QLatin1Char('-') + panel.ProgSerNum;
    }
    const QString path = co_await board_.view.ChooseImageFile(suggested + QStringLiteral(".hex"));
    if (path.isEmpty()) {
        co_return;
    }
    const QString failure = SaveImage(path, image);
    if (failure.isEmpty()) {
        board_.SetChannelStatus(ch, QStringLiteral(" %1 image saved: %2").arg(area, path));
        co_return;
    }
    board_.view.Beep();
    co_await board_.view.ShowErrorBox(
        AboutPanel(ch, panel.ProgSerNum, QStringLiteral("%1 not saved: %2").arg(path, failure)));
}

// Returns an empty string on success, else the reason as text. Exceptions from the hex conversion
// become text here, so OfferImage shows them in the same box as file errors.
QString ReadBacks::SaveImage(const QString& path, const ReadBackImage& image) {
    std::string hex;
    try {
        hex = images::IntelHex(image.bytes, image.origin);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // Written whole or not at all.
    QSaveFile file(path);
    // The order counts: commit is reached after a full write, and it is what puts the file at the
    // path. If an earlier step fails, the temporary file is dropped and a file already there stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(hex.data(), static_cast<qint64>(hex.size())) !=
            static_cast<qint64>(hex.size()) ||
        !file.commit()) {
        return file.errorString();
    }
    return {};
}

// ---- fuses ----

QCoro::Task<> ReadBacks::Fuses(int ch) {
    const auto operation = board_.OpenOperation(ch, {.needsFile = true, .idlePanel = true});
    if (!operation) {
        co_return;
    }
    // A reference into the operation, which therefore has to outlive the awaits below.
    const QString& name = operation->File();
    co_await board_.EnsureFileOpen(ch, name);
    // All twelve values are read in one library step and returned by value, in the order of
    // kFuseSelectors; the labels below rely on the same order.
    const auto values = co_await board_.Lib(ch, [this, ch] {
        std::array<std::int32_t, 12> read{};
        for (std::size_t i = 0; i < read.size(); ++i) {
            read[i] = board_.library.GetFuses(ch, kFuseSelectors[i]).value;
        }
        return read;
    });
    FuseContents labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The cast to unsigned avoids a minus sign: -1 is shown as FFFFFFFF. Short values are
        // padded to two digits, so 10 becomes ": $0A"; longer ones are not cut.
        labels[i] =
            QStringLiteral(": $") + QString::number(static_cast<std::uint32_t>(values[i]), 16)
                                        .toUpper()
                                        .rightJustified(2, QLatin1Char('0'));
    }
    co_await board_.view.ShowFuses(labels);
}

}  // namespace tavox::station

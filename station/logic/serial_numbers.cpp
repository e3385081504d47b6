// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_numbers.h"

#include <exception>
#include <stdexcept>

#include "cycle/serial_block.h"

namespace tavox::station {

// Draws serial numbers from the record store, encodes them and settles them afterwards. Issue()
// hands numbers over only when the store has issued them and the whole draw can be encoded;
// otherwise the list stays empty and the problem text says why. Settle() finds the series by its
// name again, so it needs the settings the number was drawn with, which Take() keeps in the
// panel's Board.
SerialNumbers::Drawn SerialNumbers::Issue(const SerialSettings& settings,
                                          const std::vector<store::Recipient>& recipients) {
    Drawn drawn;
    // An empty std::function throws when called, so a station built without a store access ends up
    // at the same null check as one whose access returns null.
    store::RecordStore* const store = store_ ? store_() : nullptr;
    if (store == nullptr) {
        drawn.problem = QStringLiteral("the station has no record store");
        return drawn;
    }
    const store::SeriesDefinition series = settings.Definition();
    std::vector<std::uint64_t> taken;
    try {
        store->OpenSeries(series);
        taken = store->Issue(series.name, recipients);
    } catch (const std::exception& e) {
        // Numbers that cannot be recorded as issued are not used.
        drawn.problem = QString::fromUtf8(e.what()).simplified();
        return drawn;
    }
    // A trial run: the encoded bytes are thrown away and only the exception counts. If the second
    // of three numbers does not fit, all three go back.
    try {
        for (const std::uint64_t number : taken) {
            Bytes(settings, number);
        }
    } catch (const std::invalid_argument& e) {
        // Nothing was sent: every number goes back.
        std::vector<store::Settlement> untouched;
        for (const std::uint64_t number : taken) {
            untouched.push_back({number, store::NumberFate::returned});
        }
        // The format's problem comes first. If giving the numbers back fails as well, that text
        // follows after "; ", so neither hides the other.
        drawn.problem = QString::fromUtf8(e.what());
        try {
            store->Settle(series.name, untouched);
        } catch (const std::exception& failed) {
            drawn.problem += QStringLiteral("; ") + QString::fromUtf8(failed.what()).simplified();
        }
        return drawn;
    }
    drawn.numbers = std::move(taken);
    return drawn;
}

QString SerialNumbers::Settle(const SerialSettings& settings, std::uint64_t number,
                              line::SerialReach reach) {
    store::RecordStore* const store = store_ ? store_() : nullptr;
    if (store == nullptr) {
        return QStringLiteral("the station has no record store; the serial number %1 stays issued")
            .arg(number);
    }
    return QString::fromStdString(line::SettleNumbers(*store, settings.Definition().name,
                                                      {{number, reach}}, settings.burnOnFail))
        .simplified();
}

// An unknown format throws std::invalid_argument, the type Issue() catches to return its draw.
std::vector<std::uint8_t> SerialNumbers::Bytes(const SerialSettings& settings,
                                               std::uint64_t number) {
    const auto format = line::SerialFormatNamed(settings.format.toStdString());
    if (!format) {
        throw std::invalid_argument("unknown serial number format " +
                                    settings.format.toStdString());
    }
    return line::SerialBytes(number, *format, settings.width);
}

line::SerialPlace SerialNumbers::Place(const SerialSettings& settings) {
    return {
        settings.area, settings.address,
        line::SerialFormatNamed(settings.format.toStdString()).value_or(line::SerialFormat::u32le),
        settings.width};
}

// Starts from a fresh Board, so the reach and flags of the previous board do not carry over. The
// settings are copied, so a later Use() does not change them for this number.
void SerialNumbers::Take(int ch, std::uint64_t number, const SerialSettings& settings) {
    Board board;
    board.number = number;
    board.settings = settings;
    boards_.at(static_cast<std::size_t>(ch)) = board;
}

// The pointer leads into boards_ itself, so changes through it last; after Drop() it must not be
// used. Null means the panel holds no number, while a channel outside the panels throws
// std::out_of_range.
SerialNumbers::Board* SerialNumbers::Of(int ch) {
    auto& board = boards_.at(static_cast<std::size_t>(ch));
    return board ? &*board : nullptr;
}

QString NumberShown(std::uint64_t number) {
    return QStringLiteral("No. %1").arg(number);
}

}  // namespace tavox::station

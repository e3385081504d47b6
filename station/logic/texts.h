// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Texts the station shows in more than one place.
#pragma once

#include <QString>

namespace tavox::station::text {

inline const QString kNoFile = QStringLiteral("no file selected");
inline const QString kFileClosed = QStringLiteral("file closed");
inline const QString kError = QStringLiteral("error");
inline const QString kBusy = QStringLiteral(" busy");
inline const QString kMemoryError = QStringLiteral(" memory error");
inline const QString kProgramming = QStringLiteral("programming");
inline const QString kReady = QStringLiteral("ready");
// The serial label of a programmer that has no serial number.
inline const QString kNoSerial = QStringLiteral("no serial");
inline const QString kTavoPluggedIn =
    QStringLiteral("Tavo plugged in - Search for Tavo takes it in");
inline const QString kTavoRemoved = QStringLiteral("Tavo removed - Search for Tavo takes it out");
inline const QString kRemoved = QStringLiteral(" removed - Search for Tavo takes it out");

inline QString ParamUploadFailed(const QString& name) {
    return QStringLiteral("Parameter upload of ") + name + QStringLiteral(" failed!");
}

// "Tavo " + channel number counted from 1 + suffix.
inline QString Tavo(int ch, const QString& suffix) {
    return QStringLiteral("Tavo ") + QString::number(ch + 1) + suffix;
}

}  // namespace tavox::station::text

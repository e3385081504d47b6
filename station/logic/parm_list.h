// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// TParmListDlg's store: the parameter text of the project last looked at and the values parsed
// from it, one set for the whole window. The text is read into lines as every host reads it
// (the line layer's ProjectParameters).
#pragma once

#include <cstdint>

#include <QString>

#include "view.h"

namespace tavox::station {

// A size line: the text before the first blank as a 32-bit decimal integer, 0 when it is not one.
std::int32_t ParamNumber(const QString& line);

// The Flash address of the overwrite and block tests: the Flash size rounded down to 512.
inline int FlashBlockAddress(std::int32_t flashSize) {
    return flashSize & ~0x1FF;
}

class TParmListDlg {
  public:
    // Store a text from GetProjParams and parse it (every operation does both together).
    void Store(const QString& text);
    void ParseParams();
    // What the dialog shows for the stored text (FormShow).
    ParamListContents FormShow() const;

    QString ParamText;
    QString ProjectName;
    QString CpuName;
    std::int32_t FlashSize = 0;
    std::int32_t EEpromSize = 0;
    std::int32_t UserRowSize = 0;
    QString Encryption;

    bool Encrypted() const { return Encryption != QLatin1String("none"); }
};

}  // namespace tavox::station

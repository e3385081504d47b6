// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's one setting, whether tooltips are shown: "Tavo_DLLdemo.ini", section "Setup",
// key "ShowHint", beside the program; where that folder is not writable (an installed build),
// in the user's configuration folder.
#pragma once

#include <QString>

namespace tavox::station {

class HintSetting {
  public:
    // Beside `executable` (the running program when empty); `userFolder` replaces the
    // user's configuration folder (tests).
    explicit HintSetting(QString executable = {}, QString userFolder = {});

    bool Read() const;
    void Write(bool showHint) const;
    // The settings file's full path.
    QString Path() const { return path_; }

  private:
    QString path_;
};

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// Input that the window system held back while a handler blocked the window's thread. Replayed,
// a click would reach a control that was not usable when it was made (a grey "Restart All"
// during an upload runs a search after it), so it is dropped instead.
#pragma once

#include <QObject>

namespace basics {

class HeldInputDrop final : public QObject {
  public:
    // Delivers whatever waits for the window and drops the user's input among it.
    void DropHeldInput();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace basics

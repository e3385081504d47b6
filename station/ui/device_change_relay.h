// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Brings the library's news of programmers plugged in and pulled from its own thread to the
// window's thread, where the station's logic hears it.
#pragma once

#include <cstdint>

#include <QObject>

namespace tavox::station::ui {

class StationApp;

// A plain QObject (no signals): the context on whose thread the news is delivered.
class DeviceChangeRelay : public QObject {
  public:
    // Registers with the library; `station` must outlive the relay.
    explicit DeviceChangeRelay(StationApp& station);
    ~DeviceChangeRelay() override;  // unregisters: no call of the library reaches it after this

  private:
    static void Handler(std::int32_t change, void* context);
    void Deliver(std::int32_t change);

    StationApp& station_;
};

}  // namespace tavox::station::ui

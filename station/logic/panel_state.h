// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace tavox::station {

// What the station believes a channel is doing.
enum class TPanelState : std::uint8_t {
    psNone = 0,      // no usable programmer on this panel
    psMemError = 1,  // programmer present, card failed or last download failed
    psIdle = 2,      // programmer and card ready
    psDownload = 3,  // a project download runs
    psProgram = 4,   // a programming cycle runs
    psErase = 5,     // an erase runs
    psVerify = 6,    // a verify cycle runs
    psCheck = 7,     // a device check, fuse or lock programming runs
};

// The states the status poll watches.
constexpr bool IsRunning(TPanelState state) {
    return state == TPanelState::psProgram || state == TPanelState::psErase ||
           state == TPanelState::psVerify;
}

}  // namespace tavox::station

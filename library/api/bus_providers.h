// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The buses the library offers a process: virtual programmers when TAVOX_SIM asks for them,
// real USB otherwise.
#pragma once

namespace tavox {

// Registers both providers; calling it again changes nothing.
void InstallBusProviders();

}  // namespace tavox

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Who makes a record and where: the PC's host name and the operator's login, the same for every
// program that writes to the store.
#pragma once

#include <string>

namespace tavox::store {

// The PC's host name; "?" when it cannot be read.
std::string HostName();

// The name a program's records and sockets give their station: TAVOX_STATION when it is set to
// a name of 1 to 64 printable characters (two stations on one PC, or a name the plant gives),
// else the host name.
std::string StationName();

// The account of the real user, so that sudo or a set-uid wrapper names the operator.
std::string LoginName();

}  // namespace tavox::store

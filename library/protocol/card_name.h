// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// How a project file on the PC is recognised and named on the memory card. The rule is the
// public companion header's, so a host names a file exactly as the library stores it.
#pragma once

#include "api/tavoxlink.hpp"

namespace tavox::protocol {

using tavoxlink::CardName;
using tavoxlink::FileNamePart;
using tavoxlink::IsProjectExtension;
using tavoxlink::ProjectExtension;

}  // namespace tavox::protocol

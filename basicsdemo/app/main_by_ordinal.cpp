// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// TavoBasics, the build that binds every interface function through the library's ordinal
// table; apart from the table it imports only the message-pump hook, which has no ordinal.
#include "app/run_demo.h"
#include "binding/bind_by_ordinal.h"

int main(int argc, char** argv) {
    return basics::RunDemo(argc, argv, basics::SecondBuild(),
                           basics::BindByOrdinal(TavoxLinkOrdinals, &TavoxLinkSetMessagePump));
}

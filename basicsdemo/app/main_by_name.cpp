// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// TavoBasics, the build that binds the library by function name.
#include "app/run_demo.h"
#include "binding/bind_by_name.h"

int main(int argc, char** argv) {
    return basics::RunDemo(argc, argv, basics::FirstBuild(), basics::BindByName());
}

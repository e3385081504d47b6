// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library_call.h"

#include <utility>

namespace tavox::cli {
namespace {

CallObserver& Observer() {
    static CallObserver observer;
    return observer;
}

}  // namespace

void SetCallObserver(CallObserver observer) {
    Observer() = std::move(observer);
}

const CallObserver& CurrentCallObserver() {
    return Observer();
}

}  // namespace tavox::cli

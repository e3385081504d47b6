// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "immediate_executor.h"

namespace tavox::station {

QCoro::Task<> ImmediateExecutor::Run(int /*ch*/, std::function<void()> call) {
    call();
    co_return;
}

QCoro::Task<> ImmediateExecutor::RunAlone(std::function<void()> call) {
    call();
    co_return;
}

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "channel_executor.h"

namespace tavox::station {

// Makes every call at once on the caller's thread: a handler then runs from start to end in one
// go (apart from the boxes it awaits), which keeps tests deterministic on the virtual clock.
class ImmediateExecutor final : public ChannelExecutor {
  public:
    QCoro::Task<> Run(int ch, std::function<void()> call) override;
    QCoro::Task<> RunAlone(std::function<void()> call) override;
};

}  // namespace tavox::station

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavox::kit {

// One shared tick for every instrument component. Interval clients are called every so many
// ticks; blink clients once in every blink half-period (7 ticks) at their own slot, so that
// drawing is spread over the period while every lamp follows the one phase `BlinkHigh`.
// The service itself has no clock: the system timer (or a test) calls tick().
class TickService {
  public:
    using Callback = std::function<void()>;

    static constexpr int kTickMs = 55;
    static constexpr double kMsPerTick = 55.5;  // conversion factor of SetTickerTime
    static constexpr int kBlinkSlots = 7;

    TickService() = default;
    TickService(const TickService&) = delete;
    TickService& operator=(const TickService&) = delete;
    ~TickService();

    int RegisterTicker(Callback callback);
    int RegisterBlinker(Callback callback);
    void SetTickerTime(int id, std::uint16_t ms);
    void StopTicker(int id);
    void RemoveTicker(int id);

    void tick();

    bool blinkHigh() const { return blinkHigh_; }
    int phase() const { return phase_; }
    std::size_t clientCount() const;

    // Whole ticks for a period in ms, at least one.
    static int ticksFor(std::uint16_t ms);

    // For tests and the gallery: state of a client, or nullopt-like -1 when unknown.
    int slotOf(int id) const;
    bool isActive(int id) const;

  private:
    struct Client {
        bool busy = false;
        bool active = false;
        bool blink = false;
        bool removed = false;  // removed during a tick; erased when the outermost tick ends
        int id = 0;
        int slot = 0;
        std::uint16_t reload = 0;
        std::int32_t countdown = 0;
        Callback callback;
    };

    Client* find(int id);
    const Client* find(int id) const;
    Client& append(Callback callback);
    void eraseRemoved();

    std::vector<std::unique_ptr<Client>> clients_;
    int phase_ = 0;
    bool blinkHigh_ = false;
    int nextBlinkSlot_ = 0;
    int tickDepth_ = 0;
};

}  // namespace tavox::kit

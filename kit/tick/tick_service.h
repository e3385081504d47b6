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
// The service itself has no clock: the system timer (or a test) calls tick(). It needs ticks
// only while a client is active; whoever drives it learns of each change through the need
// observer, and an idle spell is passed over with skipTicks() so the phase keeps its pace.
class TickService {
  public:
    using Callback = std::function<void()>;
    using NeedObserver = std::function<void(bool needsTicks)>;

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
    // Makes a blink client stopped by StopTicker active again, at the slot it had.
    void StartBlinker(int id);

    void tick();
    // Ticks that went by while no client needed them: the phase moves on, nobody is called.
    void skipTicks(std::int64_t ticks);

    // True while some client is active: a stopped tick would change what it shows.
    bool needsTicks() const;
    // Called with the new answer each time needsTicks() changes; an empty one stops the calls.
    void setNeedObserver(NeedObserver observer);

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
    void noteNeed();

    std::vector<std::unique_ptr<Client>> clients_;
    int phase_ = 0;
    bool blinkHigh_ = false;
    int nextBlinkSlot_ = 0;
    int tickDepth_ = 0;
    bool needed_ = false;
    NeedObserver needObserver_;
};

}  // namespace tavox::kit

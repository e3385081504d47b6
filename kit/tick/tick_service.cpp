// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/tick/tick_service.h"

#include <algorithm>
#include <cmath>

namespace tavox::kit {

TickService::~TickService() = default;

TickService::Client* TickService::find(int id) {
    for (auto& client : clients_) {
        if (client->id == id && !client->removed) {
            return client.get();
        }
    }
    return nullptr;
}

const TickService::Client* TickService::find(int id) const {
    return const_cast<TickService*>(this)->find(id);
}

TickService::Client& TickService::append(Callback callback) {
    int largest = -1;
    for (const auto& client : clients_) {
        if (!client->removed) {
            largest = std::max(largest, client->id);
        }
    }
    auto client = std::make_unique<Client>();
    client->id = largest + 1;
    client->reload = 1000;
    client->countdown = 1000;
    client->callback = std::move(callback);
    clients_.push_back(std::move(client));
    return *clients_.back();
}

int TickService::RegisterTicker(Callback callback) {
    return append(std::move(callback)).id;
}

int TickService::RegisterBlinker(Callback callback) {
    Client& client = append(std::move(callback));
    client.blink = true;
    client.active = true;
    client.slot = nextBlinkSlot_;
    nextBlinkSlot_ = (nextBlinkSlot_ + 1) % kBlinkSlots;
    noteNeed();
    return client.id;
}

void TickService::StartBlinker(int id) {
    Client* client = find(id);
    if (client != nullptr && client->blink) {
        client->active = true;
        noteNeed();
    }
}

int TickService::ticksFor(std::uint16_t ms) {
    const int ticks = static_cast<int>(std::lround(ms / kMsPerTick));
    return std::max(ticks, 1);
}

void TickService::SetTickerTime(int id, std::uint16_t ms) {
    Client* client = ms == 0 ? nullptr : find(id);
    if (client == nullptr) {
        return;
    }
    const int ticks = ticksFor(ms);
    client->reload = static_cast<std::uint16_t>(ticks);
    client->countdown = ticks;
    client->active = true;
    noteNeed();
}

void TickService::StopTicker(int id) {
    if (Client* client = find(id)) {
        client->active = false;
        noteNeed();
    }
}

void TickService::RemoveTicker(int id) {
    Client* client = find(id);
    if (client == nullptr) {
        return;
    }
    if (tickDepth_ > 0) {
        // A tick is walking the list (perhaps inside this very callback): only disarm the
        // record, so that the walk neither skips a client nor reaches a freed one.
        client->removed = true;
        client->active = false;
        noteNeed();
        return;
    }
    std::erase_if(clients_, [client](const auto& c) { return c.get() == client; });
    noteNeed();
}

void TickService::eraseRemoved() {
    std::erase_if(clients_, [](const auto& c) { return c->removed; });
}

void TickService::tick() {
    if (++phase_ >= kBlinkSlots) {
        phase_ = 0;
        blinkHigh_ = !blinkHigh_;
    }
    ++tickDepth_;
    // Clients registered by a callback join from the next tick on.
    const std::size_t count = clients_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Client& client = *clients_[i];
        if (!client.active || !client.callback) {
            continue;
        }
        if (client.blink) {
            if (client.slot == phase_ && !client.busy) {
                client.busy = true;
                client.callback();
                client.busy = false;
            }
            continue;
        }
        if (--client.countdown > 0) {
            continue;
        }
        if (client.busy) {
            // Its callback still runs a message loop of its own: call it on the next tick.
            client.countdown = 1;
            continue;
        }
        // Reloaded before the call so that the countdown keeps running while the callback
        // does; a period that ends meanwhile is then caught up on the next tick.
        client.countdown = client.reload;
        client.busy = true;
        client.callback();
        client.busy = false;
    }
    if (--tickDepth_ == 0) {
        eraseRemoved();
    }
}

void TickService::skipTicks(std::int64_t ticks) {
    // Phase counter and BlinkHigh together count ticks modulo one whole blink period.
    constexpr int period = 2 * kBlinkSlots;
    const int now = (blinkHigh_ ? kBlinkSlots : 0) + phase_;
    const auto later = static_cast<int>((now + ticks % period + period) % period);
    blinkHigh_ = later >= kBlinkSlots;
    phase_ = later % kBlinkSlots;
}

bool TickService::needsTicks() const {
    return std::any_of(clients_.begin(), clients_.end(), [](const auto& c) {
        return c->active && !c->removed && static_cast<bool>(c->callback);
    });
}

void TickService::setNeedObserver(NeedObserver observer) {
    needObserver_ = std::move(observer);
    needed_ = needsTicks();
}

void TickService::noteNeed() {
    const bool needed = needsTicks();
    if (needed == needed_) {
        return;
    }
    needed_ = needed;
    if (needObserver_) {
        needObserver_(needed);
    }
}

std::size_t TickService::clientCount() const {
    return static_cast<std::size_t>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c->removed; }));
}

int TickService::slotOf(int id) const {
    const Client* client = find(id);
    return client != nullptr && client->blink ? client->slot : -1;
}

bool TickService::isActive(int id) const {
    const Client* client = find(id);
    return client != nullptr && client->active;
}

}  // namespace tavox::kit

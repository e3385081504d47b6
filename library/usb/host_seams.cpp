// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/host_seams.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavox::usb {
namespace {

// Holds two process-wide hand-over points: a locked table of hooks and one atomic function pointer
// for bus events. RunPumpHooks copies the table under the lock and calls the copies after
// releasing it, so hooks may add or remove hooks meanwhile. Shared ownership keeps a hook alive
// while such a copy still refers to it.
struct HookRegistry {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> hooks;
    std::uint64_t lastId = 0;
};

// Never destroyed: listeners still unregister while the library unloads.
HookRegistry& Hooks() {
    static HookRegistry* const registry = new HookRegistry;
    return *registry;
}

std::atomic<BusEventAnnouncer> announcer{nullptr};

}  // namespace

std::uint64_t AddPumpHook(std::function<void()> hook) {
    HookRegistry& registry = Hooks();
    std::scoped_lock lock(registry.mutex);
    registry.hooks.emplace(++registry.lastId,
                           std::make_shared<const std::function<void()>>(std::move(hook)));
    return registry.lastId;
}

// A RunPumpHooks pass that took its copy earlier may still call the hook after this returns. An
// unknown id changes nothing.
void RemovePumpHook(std::uint64_t id) {
    HookRegistry& registry = Hooks();
    std::scoped_lock lock(registry.mutex);
    registry.hooks.erase(id);
}

void RunPumpHooks() {
    std::vector<std::shared_ptr<const std::function<void()>>> current;
    {
        HookRegistry& registry = Hooks();
        std::scoped_lock lock(registry.mutex);
        for (const auto& entry : registry.hooks)
            current.push_back(entry.second);
    }
    for (const auto& hook : current)
        (*hook)();
}

void SetBusEventAnnouncer(BusEventAnnouncer announce) {
    announcer.store(announce);
}

void AnnounceBusEvent(BusEvent event) {
    // Loaded once, so the null test and the call see the same pointer.
    if (BusEventAnnouncer announce = announcer.load())
        announce(event);
}

}  // namespace tavox::usb

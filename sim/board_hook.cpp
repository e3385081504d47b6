// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/board_hook.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sim/virtual_programmer.h"

namespace tavox::sim {
namespace {

// Keeps a process-wide list of weak references to virtual programmers, so that a board can be put
// in or taken out by serial number alone. Registration appends to the list, and both board calls
// search it from the back under the mutex. The search hands back a shared pointer, which keeps the
// programmer alive while it is used after the mutex is released.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<VirtualProgrammer>> programmers;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The newest live programmer with this serial: a test's bus replaces those of earlier tests.
std::shared_ptr<VirtualProgrammer> Find(std::uint32_t serial) {
    Registry& r = TheRegistry();
    std::scoped_lock lock(r.mutex);
    for (auto it = r.programmers.rbegin(); it != r.programmers.rend(); ++it) {
        if (auto p = it->lock(); p != nullptr && p->Config().serial == serial)
            return p;
    }
    return nullptr;
}

}  // namespace

void RegisterForBoardHook(const std::shared_ptr<VirtualProgrammer>& programmer) {
    Registry& r = TheRegistry();
    std::scoped_lock lock(r.mutex);
    // Entries of destroyed programmers are dropped here, so the list does not grow with each new
    // bus.
    std::erase_if(r.programmers, [](const auto& weak) { return weak.expired(); });
    r.programmers.push_back(programmer);
}

bool SetBoardPresent(std::uint32_t serial, bool present) {
    const auto programmer = Find(serial);
    if (programmer == nullptr)
        return false;
    programmer->SetBoardPresent(present);
    return true;
}

bool BoardPresent(std::uint32_t serial) {
    const auto programmer = Find(serial);
    return programmer != nullptr && programmer->BoardPresent();
}

}  // namespace tavox::sim

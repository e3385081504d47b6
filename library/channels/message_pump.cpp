#include "channels/message_pump.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavox {
namespace {
std::atomic<TavoxMessagePump> registered{nullptr};

std::mutex hooksMutex;
std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> hooks;
std::uint64_t lastHookId = 0;
}  // namespace

void SetMessagePump(TavoxMessagePump pump) {
    registered.store(pump);
}

void PumpMessages() {
    if (TavoxMessagePump pump = registered.load())
        pump();
    // Run outside the lock: a hook may call back into the library.
    std::vector<std::shared_ptr<const std::function<void()>>> current;
    {
        std::scoped_lock lock(hooksMutex);
        for (const auto& entry : hooks)
            current.push_back(entry.second);
    }
    for (const auto& hook : current)
        (*hook)();
}

std::uint64_t AddPumpHook(std::function<void()> hook) {
    std::scoped_lock lock(hooksMutex);
    hooks.emplace(++lastHookId, std::make_shared<const std::function<void()>>(std::move(hook)));
    return lastHookId;
}

void RemovePumpHook(std::uint64_t id) {
    std::scoped_lock lock(hooksMutex);
    hooks.erase(id);
}

}  // namespace tavox

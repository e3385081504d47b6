// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "api/channel_registry.h"

#include <mutex>
#include <thread>
#include <utility>

#include "channels/thread_safety.h"

namespace tavox {
namespace {

struct Registry {
    // One search at a time; the searching thread may start another from its message handlers.
    std::recursive_mutex searching;

    Mutex mutex;  // never held while a channel works
    std::shared_ptr<TUSBRdrLst> published GUARDED_BY(mutex);
    std::shared_ptr<TUSBRdrLst> building GUARDED_BY(mutex);
    std::thread::id builder GUARDED_BY(mutex);
    std::uint64_t generation GUARDED_BY(mutex) = 0;
};

// Never destroyed: the unload hook below still uses it.
Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

// The reader threads must have ended and the devices be closed before the library's code goes.
struct StopAtUnload {
    ~StopAtUnload() { DropChannels(); }
} stopAtUnload;

const std::shared_ptr<TUSBRdrLst>& VisibleList(Registry& r) REQUIRES(r.mutex) {
    static const std::shared_ptr<TUSBRdrLst> none;
    if (r.building != nullptr)
        return r.builder == std::this_thread::get_id() ? r.building : none;
    return r.published;
}

// Takes the current lists out of the registry; the caller retires them.
std::vector<std::shared_ptr<TUSBRdrLst>> TakeLists(Registry& r) {
    std::vector<std::shared_ptr<TUSBRdrLst>> taken;
    MutexLock lock(r.mutex);
    for (auto* list : {&r.published, &r.building}) {
        if (*list != nullptr)
            taken.push_back(std::exchange(*list, nullptr));
    }
    ++r.generation;
    return taken;
}

void Retire(std::vector<std::shared_ptr<TUSBRdrLst>>& lists) {
    for (auto& list : lists)
        list->RetireAll();
    // A list whose search is still running further up this thread's stack stays alive there.
    lists.clear();
}

}  // namespace

ChannelLease LeaseChannel(std::int32_t n) {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    const std::shared_ptr<TUSBRdrLst>& list = VisibleList(r);
    if (list == nullptr)
        return {ChannelLookup::NoList, nullptr};
    std::shared_ptr<TUSBreader> reader = list->LeaseAt(n);
    if (reader == nullptr)
        return {ChannelLookup::OutOfRange, nullptr};
    return {ChannelLookup::Found, std::move(reader)};
}

bool LeaseAllChannels(std::vector<std::shared_ptr<TUSBreader>>& channels) {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    const std::shared_ptr<TUSBRdrLst>& list = VisibleList(r);
    if (list == nullptr)
        return false;
    channels.reserve(static_cast<std::size_t>(list->ChannelCount()));
    for (int i = 0; i < list->ChannelCount(); ++i)
        channels.push_back(list->LeaseAt(i));
    return true;
}

std::shared_ptr<TUSBRdrLst> CurrentChannels() {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    return VisibleList(r);
}

void DropChannels() {
    Registry& r = TheRegistry();
    std::scoped_lock search(r.searching);
    std::vector<std::shared_ptr<TUSBRdrLst>> old = TakeLists(r);
    Retire(old);
}

void RebuildChannels() {
    Registry& r = TheRegistry();
    std::scoped_lock search(r.searching);
    std::vector<std::shared_ptr<TUSBRdrLst>> old = TakeLists(r);
    Retire(old);

    // The old listener has let go of the bus's events before the new one takes them.
    auto fresh = std::make_shared<TUSBRdrLst>(usb::ActiveBus());
    std::uint64_t mine = 0;
    {
        MutexLock lock(r.mutex);
        r.building = fresh;
        r.builder = std::this_thread::get_id();
        mine = r.generation;
    }
    try {
        fresh->Discover();
    } catch (...) {
        // A search that failed unexpectedly keeps what it had found so far.
    }
    MutexLock lock(r.mutex);
    // A search started from this one's message handlers has replaced it: that list stands.
    // This one, already retired, goes with `fresh` once the lock is released.
    if (r.generation == mine && r.building == fresh) {
        r.published = r.building;
        r.building = nullptr;
    }
}

}  // namespace tavox

// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "sockets/socket_publisher.h"

#include <memory>
#include <utility>

#include "sql_record_store.h"

namespace tavox::line {

SocketPublisher::SocketPublisher(Writer writer, std::chrono::milliseconds heartbeat)
    : writer_(std::move(writer)), heartbeat_(heartbeat), thread_([this] { Run(); }) {}

SocketPublisher::Writer SocketPublisher::StoreWriter(std::string location) {
    auto connection = std::make_shared<std::unique_ptr<store::SqlConnection>>();
    return [location = std::move(location),
            connection](const std::vector<store::SocketState>& states) {
        if (!*connection)
            *connection = store::ConnectToStore(location);
        try {
            store::WriteSocketStates(**connection, states);
        } catch (...) {
            connection->reset();  // a PostgreSQL connection may be of no use after an error
            throw;
        }
    };
}

SocketPublisher::~SocketPublisher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SocketPublisher::Publish(store::SocketState state) {
    const std::string now = store::UtcNow();
    {
        std::lock_guard lock(mutex_);
        const Key key{state.station, state.programmer, state.channel};
        const auto found = latest_.find(key);
        const bool known = found != latest_.end();
        state.passed = known ? found->second.passed : 0;
        state.failed = known ? found->second.failed : 0;
        const bool changed = !known || found->second.state != state.state;
        if (changed && state.state == "passed")
            ++state.passed;
        if (changed && state.state == "failed")
            ++state.failed;
        state.since = changed ? now : found->second.since;
        state.updatedAt = now;
        latest_[key] = std::move(state);
        waiting_[key] = true;
    }
    wake_.notify_all();
}

int SocketPublisher::Failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

void SocketPublisher::Run() {
    auto nextHeartbeat = std::chrono::steady_clock::now() + heartbeat_;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_until(lock, nextHeartbeat, [&] {
            if (stopping_)
                return true;
            // After a failed write only the heartbeat tries again.
            if (failures_ != 0)
                return false;
            for (const auto& entry : waiting_) {
                if (entry.second)
                    return true;
            }
            return false;
        });
        const bool beat = std::chrono::steady_clock::now() >= nextHeartbeat;
        const bool stopping = stopping_;
        std::vector<store::SocketState> batch;
        std::vector<Key> written;
        const std::string now = store::UtcNow();
        for (auto& [key, state] : latest_) {
            if (beat || stopping || waiting_[key]) {
                if (beat)
                    state.updatedAt = now;
                batch.push_back(state);
                written.push_back(key);
                waiting_[key] = false;
            }
        }
        if (beat)
            nextHeartbeat = std::chrono::steady_clock::now() + heartbeat_;
        // At the end a store that is out is not waited for again.
        if (stopping && failures_ != 0)
            return;
        if (!batch.empty()) {
            lock.unlock();
            bool ok = true;
            try {
                writer_(batch);
            } catch (...) {
                ok = false;
            }
            lock.lock();
            if (ok) {
                failures_ = 0;
            } else {
                // The latest state of each socket waits for the next heartbeat; a state
                // published meanwhile supersedes it.
                ++failures_;
                for (const Key& key : written)
                    waiting_[key] = true;
            }
        }
        if (stopping)
            return;
    }
}

}  // namespace tavox::line

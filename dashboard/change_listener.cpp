// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "change_listener.h"

#include <pqxx/pqxx>

#include "socket_states.h"
#include "store_location.h"

namespace tavox::dashboard {

// Turns PostgreSQL notifications on the store's socket channel into a yes or no for a waiting
// caller. The constructor of ChangeListener tries to connect once, for a postgres location only;
// Wait then blocks on that connection until a notification or the time limit. Failures do not
// reach the caller: they drop connection_, and a null connection_ is the one sign that nothing
// listens.
class ChangeListener::Connection {
  public:
    explicit Connection(const std::string& uri) : connection_(uri), heard_(connection_, *this) {
        pqxx::nontransaction(connection_).exec0(std::string("LISTEN ") + store::kSocketChannel);
    }
    bool Wait(std::chrono::milliseconds most) {
        changed_ = false;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(most).count();
        // The wait takes whole seconds and the microseconds left over: 1500 ms becomes 1 and
        // 500000.
        connection_.await_notification(static_cast<long>(us / 1000000),
                                       static_cast<long>(us % 1000000));
        return changed_;
    }

  private:
    struct Receiver final : pqxx::notification_receiver {
        Receiver(pqxx::connection_base& c, Connection& owner)
            : pqxx::notification_receiver(c, store::kSocketChannel), owner_(owner) {}
        // Runs inside await_notification, on the waiting thread, so changed_ needs no lock.
        void operator()(const std::string&, int) override { owner_.changed_ = true; }
        Connection& owner_;
    };
    // Declared before heard_, so it is built first and destroyed last; the receiver refers to it
    // for its whole life.
    pqxx::connection connection_;
    Receiver heard_;
    bool changed_ = false;
};

namespace {

// The location with a bound on connecting, so a server that is away costs the feed 5 s at most.
std::string BoundedUri(const std::string& uri) {
    if (uri.find("connect_timeout=") != std::string::npos)
        return uri;
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=5";
}

}  // namespace

ChangeListener::ChangeListener(const std::string& storeLocation) {
    const store::StoreLocation where = store::ParseLocation(storeLocation);
    if (where.kind != store::StoreLocation::Kind::postgres)
        return;
    try {
        connection_ = std::make_unique<Connection>(BoundedUri(where.target));
    } catch (const std::exception&) {
        connection_.reset();  // the period's reads go on
    }
}

// Defined here, where Connection is a complete type, as unique_ptr needs to delete it.
ChangeListener::~ChangeListener() = default;

bool ChangeListener::Listening() const {
    return connection_ != nullptr;
}

bool ChangeListener::Wait(std::chrono::milliseconds most) {
    if (!connection_)
        return false;
    try {
        return connection_->Wait(most);
    } catch (const std::exception&) {
        // Only the constructor makes a connection, so from here on Listening is false and Wait
        // returns at once.
        connection_.reset();  // a broken connection: the period's reads go on
        return false;
    }
}

}  // namespace tavox::dashboard

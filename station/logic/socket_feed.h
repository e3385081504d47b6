// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the station's panels do, as the line's dashboard shows it: each panel's socket (its
// programmer and channel) armed, programming with its phase, passed or failed with the board to
// take out, lost or idle, with its project, last unit and serial. The window's thread only hands
// a state over; a publisher's thread writes it into the record store. Without a writer nothing
// is published.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "panel_state.h"
#include "record_store.h"
#include "socket_states.h"
#include "sockets/socket_publisher.h"
#include "view.h"

namespace tavox::station {

class SocketFeed {
  public:
    SocketFeed() = default;
    // Every socket published goes idle: the station no longer drives it.
    ~SocketFeed();
    SocketFeed(const SocketFeed&) = delete;
    SocketFeed& operator=(const SocketFeed&) = delete;

    // Publishes through `writer` from now on, naming the sockets after `station`.
    void Use(line::SocketPublisher::Writer writer, std::string station);
    bool Publishing() const { return publisher_ != nullptr; }

    // An operation on a board begins on panel ch (card operations such as a download are not).
    void Began(int ch, const std::string& programmer, const std::string& action,
               const std::string& project);
    // A status text the panel's cycle went through.
    void Phase(int ch, const std::string& text);
    // The board's operation ended: passed or failed, with its unit and serial (a board whose
    // numbered programming passed goes on to its verify).
    void Ended(const store::ProductionRecord& record);
    // The unattended gang waits for a board on panel ch, whose programmer is `programmer`.
    void Armed(int ch, const std::string& programmer);
    // The panel's programmer state changed: a programmer gone is lost, a ready one idle (a
    // board passed or failed stays so until its panel does something else).
    void Marked(int ch, TPanelState state, const std::string& programmer);
    // The unattended gang gave the panel back: an armed socket is idle again.
    void Released(int ch);

    // True for an action on a board.
    static bool OnBoard(const std::string& action);

  private:
    void Publish(int ch, std::string state, std::string phase);

    std::string station_;
    bool simulated_ = false;
    // What each panel's socket last showed; empty programmer: nothing published yet.
    std::array<store::SocketState, kPanelCount> last_{};
    std::unique_ptr<line::SocketPublisher> publisher_;
};

}  // namespace tavox::station

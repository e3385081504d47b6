// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Tells the line's dashboard what each socket of a run does: every device's progress goes on to
// the run's own view and, as the socket's state, to a publisher into the record store. When the
// run ends its sockets are idle.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "auto_live_view.h"
#include "socket_states.h"
#include "sockets/socket_publisher.h"
#include "step.h"

namespace tavox::cli {

class SocketProgress final : public ProgressSink {
  public:
    SocketProgress(ProgressSink& view, const std::string& storeLocation, std::string station);
    ~SocketProgress() override;

    void Started(const Device& device, std::string_view action) override;
    void Phase(const Device& device, const Outcome& status, double fraction) override;
    void Finished(const DeviceRecord& record) override;
    // The record as the run keeps it, with its board's unit: the socket's state names it too.
    void Recorded(const DeviceRecord& record);
    // An unattended channel's state (armed, the board to take out, lost) as `tavox auto` shows it.
    void Channel(const ChannelLine& line);

  private:
    void Publish(const Device& device, std::string state, std::string phase,
                 const DeviceRecord* record, const std::string& reason = {});

    ProgressSink& view_;
    std::string station_;
    bool simulated_;
    std::mutex mutex_;
    // By channel: the board a socket last finished, which its later states still name.
    std::map<int, Device> seen_;
    std::map<int, store::SocketState> last_;
    line::SocketPublisher publisher_;
};

}  // namespace tavox::cli

// `tavox list --watch`: after the list, the programmers plugged in and removed, as they come,
// until the user interrupts.
#pragma once

#include <atomic>
#include <chrono>
#include <ostream>

namespace tavox::cli {

// Prints a line per arrival and removal until `stop` becomes true; a removal names the channels
// whose programmer is gone. Needs the channel list of a search (AbortAll) and changes nothing
// of it.
void WatchDevices(std::ostream& out, const std::atomic<bool>& stop);

// WatchDevices until SIGINT or SIGTERM; returns 0.
int WatchUntilInterrupted(std::ostream& out);

}  // namespace tavox::cli

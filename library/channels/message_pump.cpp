#include "channels/message_pump.h"

#include <atomic>

namespace tavox {
namespace {
std::atomic<TavoxMessagePump> registered{nullptr};
}

void SetMessagePump(TavoxMessagePump pump) {
    registered.store(pump);
}

void PumpMessages() {
    if (TavoxMessagePump pump = registered.load())
        pump();
}

}  // namespace tavox

// Where the caller's pending window messages may run while a long operation works.
#pragma once

#include "api/tavoxlink.h"

namespace tavox {

void SetMessagePump(TavoxMessagePump pump);
// Runs the host's message pump, if it registered one.
void PumpMessages();

}  // namespace tavox

// The current channel list of the process: none until the first AbortAll.
#pragma once

#include "channels/usb_rdr_lst.h"

namespace tavox {

// The current list, or null before the first AbortAll.
TUSBRdrLst* CurrentChannels();

// Stops and frees the current list and searches anew.
void RebuildChannels();

// Stops every channel and forgets the list (at unload, and for tests).
void DropChannels();

}  // namespace tavox

// The result codes, shared with the callers through the public header.
#pragma once

#include "api/tavoxlink.h"

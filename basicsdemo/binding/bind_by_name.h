#pragma once

#include "binding/tavox_functions.h"

namespace basics {

// Every function by its exported name.
TavoxFunctions BindByName();

}  // namespace basics

#pragma once

#include <cstdint>

namespace tavox::kit {

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

}  // namespace tavox::kit

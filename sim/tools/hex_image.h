// Intel HEX files read with libsrecord, as the contiguous image a project stores.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/bytes.h"

namespace tavox::sim {

// The image from address 0 to the highest address the file sets; gaps read as erased (0xFF).
// Nothing, with the reason in `error`, when the file cannot be read or reaches beyond
// `maxSize` bytes.
std::optional<Bytes> ReadIntelHex(const std::filesystem::path& path, std::size_t maxSize,
                                  std::string& error);

}  // namespace tavox::sim

// Placeholder: these operations are not built yet.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {
void NotBuilt(std::int32_t& result, std::string& text) {
    result = progTimeOutErr;
    text = "not supported";
}
}  // namespace

void DownFileBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void UpFileBlock(TUSBreader&, Area, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownOverBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownProgBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void ReadBackChip(TUSBreader&, Area, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }

}  // namespace tavox::protocol

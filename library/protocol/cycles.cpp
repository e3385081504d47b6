// Placeholder: these operations are not built yet.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {
void NotBuilt(std::int32_t& result, std::string& text) {
    result = progTimeOutErr;
    text = "not supported";
}
}  // namespace

void StartCycle(TUSBreader&, Cycle, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void PollStatus(TUSBreader&) {}
void EraseDevice(TUSBreader&, Erase, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CheckDevice(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }

}  // namespace tavox::protocol

// Placeholder: these operations are not built yet.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {
void NotBuilt(std::int32_t& result, std::string& text) {
    result = progTimeOutErr;
    text = "not supported";
}
}  // namespace

void InitChannel(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CheckProgrammer(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }

}  // namespace tavox::protocol

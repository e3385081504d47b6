// Placeholder: these operations are not built yet.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {
void NotBuilt(std::int32_t& result, std::string& text) {
    result = progTimeOutErr;
    text = "not supported";
}
}  // namespace

void DownloadFile(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }

}  // namespace tavox::protocol

#include "sim/sim_bus.h"

#include <cstdio>
#include <string>

namespace tavox::sim {

std::shared_ptr<usb::Bus> CreateBus(std::string_view setting) {
    std::fprintf(stderr, "TAVOX_SIM=%s: virtual programmers are not available in this build\n",
                 std::string(setting).c_str());
    return nullptr;
}

}  // namespace tavox::sim

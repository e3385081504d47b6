#include "library_call.h"

#include <utility>

namespace tavox::cli {
namespace {

CallObserver& Observer() {
    static CallObserver observer;
    return observer;
}

}  // namespace

void SetCallObserver(CallObserver observer) {
    Observer() = std::move(observer);
}

const CallObserver& CurrentCallObserver() {
    return Observer();
}

}  // namespace tavox::cli

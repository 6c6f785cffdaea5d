/*
 * Keeps listeners in a function-local static vector created on first use; ReachStartMoment calls
 * each one synchronously, in the order they were added.
 */
#include "app/start_moments.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void(std::string_view)>>& listeners() {
    static std::vector<std::function<void(std::string_view)>> instance;
    return instance;
}

}  // namespace

void AddStartMomentListener(std::function<void(std::string_view moment)> listener) {
    listeners().push_back(std::move(listener));
}

void ReachStartMoment(std::string_view moment) {
    for (const auto& listener : listeners()) listener(moment);
}

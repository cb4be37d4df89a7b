#include "web/zoom_steps.hpp"

#include <algorithm>
#include <array>

namespace qorvi::web {
namespace {

constexpr std::array<double, 17> steps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                       1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Levels this close count as the same step, so a level read back from the engine in floating
// point does not skip one.
constexpr double same = 0.005;

}  // namespace

double zoom_in(double level) {
    const auto* const next = std::find_if(steps.begin(), steps.end(),
                                          [level](double step) { return step > level + same; });
    return next == steps.end() ? steps.back() : *next;
}

double zoom_out(double level) {
    const auto next = std::find_if(steps.rbegin(), steps.rend(),
                                   [level](double step) { return step < level - same; });
    return next == steps.rend() ? steps.front() : *next;
}

}  // namespace qorvi::web

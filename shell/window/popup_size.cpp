#include "window/popup_size.hpp"

#include <algorithm>

namespace qorvi::window {
namespace {

int fit(int asked, int fallback, int room) {
    const int wanted = asked > 0 ? asked : fallback;
    return std::clamp(wanted, least_popup_side, std::max(room, least_popup_side));
}

}  // namespace

Size popup_size(Size asked, Size work_area) {
    return {fit(asked.width, default_popup_size.width, work_area.width),
            fit(asked.height, default_popup_size.height, work_area.height)};
}

}  // namespace qorvi::window

#include "download/blocked_notices.hpp"

#include <algorithm>

#include "common/address.hpp"

namespace qorvi::download {

std::string download_site(std::string_view address) {
    constexpr std::string_view blob = "blob:";
    std::string scheme(address.substr(0, blob.size()));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (scheme == blob) {
        address.remove_prefix(blob.size());
    }
    return origin_of(address);
}

std::optional<DownloadNotice> BlockedNotices::blocked(std::string_view site,
                                                      std::string_view file_name,
                                                      Clock::time_point now) {
    forget_old(now);
    const auto it = sites_.find(site);
    if (it == sites_.end()) {
        sites_.emplace(std::string(site), Site{now, 0});
        return blocked_notice(file_name, 0);
    }
    Site& known = it->second;
    if (now >= known.shown && now - known.shown < interval) {
        ++known.held;
        return std::nullopt;
    }
    const unsigned held = known.held;
    known = Site{now, 0};
    return blocked_notice(file_name, held);
}

void BlockedNotices::forget_old(Clock::time_point now) {
    std::erase_if(sites_, [&](const auto& entry) {
        return entry.second.held == 0 && now >= entry.second.shown &&
               now - entry.second.shown >= interval;
    });
    while (sites_.size() >= remembered) {
        const auto oldest = std::min_element(
            sites_.begin(), sites_.end(),
            [](const auto& a, const auto& b) { return a.second.shown < b.second.shown; });
        sites_.erase(oldest);
    }
}

}  // namespace qorvi::download

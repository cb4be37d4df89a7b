#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_outcome.hpp"

namespace qorvi::download {

// The site a download comes from, as notices are counted: the origin of its address (of the
// address inside a blob: one). Addresses of no origin (data:, garbled ones) are all one site.
std::string download_site(std::string_view address);

// Keeps the notices of blocked downloads to what a person can read: a frame that asks for a
// download again and again would otherwise cover the desktop with notices, each naming a file of
// its choosing. At most one notice per site and `interval`; the downloads blocked meanwhile are
// counted into that site's next notice.
class BlockedNotices {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds interval{60};
    // Sites remembered at once, at most; the one told longest ago goes first.
    static constexpr std::size_t remembered = 64;

    // A download of `file_name` (a safe name) from `site` was blocked at `now`: the notice to
    // show now, or none while the site's last one is younger than `interval`.
    std::optional<DownloadNotice> blocked(std::string_view site, std::string_view file_name,
                                          Clock::time_point now);

private:
    struct Site {
        Clock::time_point shown;  // the site's last notice
        unsigned held = 0;        // blocked since then, not yet told
    };
    void forget_old(Clock::time_point now);

    std::map<std::string, Site, std::less<>> sites_;
};

}  // namespace qorvi::download

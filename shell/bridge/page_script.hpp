#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvi::bridge {

// The name of the host-message channel the page script posts to.
inline constexpr std::string_view message_handler_name = "qorvi";

// The script placed in every top-level document: the page-global bridge names, the window
// metadata, the drag-area script and the edge-resize notices. Every text it posts starts with
// `token`. It does nothing in documents off `app_origin` (scheme://host[:port]): an engine may
// hand the same script to windows the page opens. In those documents it places a hint to
// connect to `preconnect_origin` (scheme://host[:port]; none when empty), the origin the page's
// frame will load.
std::string page_script(std::string_view token, const std::vector<std::string>& window_labels,
                        std::string_view current_label, std::string_view app_origin,
                        std::string_view preconnect_origin);

// 32 hex digits from the system's random source.
std::string new_message_token();

// Strips the token from a posted text; nothing when the text does not carry it.
std::optional<std::string_view> strip_token(std::string_view text, std::string_view token);

}  // namespace qorvi::bridge

#include "bridge/page_script.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <random>

#include "common/text.hpp"
#include "window/edge_hit_test.hpp"

namespace qorvi::bridge {

extern const std::string_view page_script_template;  // generated from page_script.js

namespace {}  // namespace

std::string page_script(std::string_view token, const std::vector<std::string>& window_labels,
                        std::string_view current_label, std::string_view app_origin,
                        std::string_view preconnect_origin) {
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& label : window_labels) {
        windows.push_back({{"label", label}});
    }
    const nlohmann::json metadata = {{"__windows", windows},
                                     {"__currentWindow", {{"label", current_label}}}};
    std::string script(page_script_template);
    replace_all(script, "__QORVI_HANDLER__", message_handler_name);
    replace_all(script, "__QORVI_TOKEN__", token);
    replace_all(script, "__QORVI_ORIGIN__", nlohmann::json(app_origin).dump());
    replace_all(script, "__QORVI_PRECONNECT__", nlohmann::json(preconnect_origin).dump());
    // The page decides from the same width as the shell whether a press is the edge rule's.
    replace_all(script, "__QORVI_RESIZE_INSET__", std::to_string(window::resize_inset(96)));
    replace_all(script, "__QORVI_METADATA__",
                metadata.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    return script;
}

std::string new_message_token() {
    std::random_device source;  // the kernel's random source on the systems we build for
    static constexpr std::array<char, 16> digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                    '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string token;
    for (int i = 0; i < 4; ++i) {
        auto word = source();
        for (int j = 0; j < 8; ++j) {
            token.push_back(digits[word & 0xfU]);
            word >>= 4U;
        }
    }
    return token;
}

std::optional<std::string_view> strip_token(std::string_view text, std::string_view token) {
    if (token.empty() || !text.starts_with(token)) {
        return std::nullopt;
    }
    return text.substr(token.size());
}

}  // namespace qorvi::bridge

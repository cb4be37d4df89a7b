#include "bridge/answer_script.hpp"

#include <nlohmann/json.hpp>

namespace qorvi::bridge {

std::string json_string(std::string_view text) {
    // ASCII-only output: no line or paragraph separators that could end a script line, and
    // any invalid UTF-8 replaced instead of throwing.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

std::string answer_script(CallbackId id, std::string_view json_value) {
    const std::string name = "_" + std::to_string(id);
    return "(function(){var f=window[\"" + name + "\"];if(typeof f===\"function\"){f(" +
           std::string(json_value) + ");}else{console.warn(\"no callback for id " +
           std::to_string(id) + "; the page may have been reloaded\");}})();";
}

std::string console_error_script(std::string_view reason) {
    return "console.error(" +
           json_string("bridge: could not read a request: " + std::string(reason)) + ");";
}

std::string console_warning_script(std::string_view text) {
    return "console.warn(" + json_string(text) + ");";
}

std::string open_failure_script(std::string_view address, std::string_view why) {
    return console_warning_script("could not open " + std::string(address) + ": " +
                                  std::string(why));
}

}  // namespace qorvi::bridge

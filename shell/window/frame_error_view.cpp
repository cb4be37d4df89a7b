#include "window/frame_error_view.hpp"

#include <nlohmann/json.hpp>

#include "common/replace_all.hpp"

namespace qorvi::window {

extern const std::string_view frame_error_view_template;  // generated from frame_error_view.js

namespace {

std::string call(std::string_view method, std::string_view argument) {
    return "globalThis.__QORVI_FRAME_VIEW__ && __QORVI_FRAME_VIEW__." + std::string(method) + "(" +
           std::string(argument) + ");";
}

std::string quoted(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string frame_error_view_script(std::string_view app_origin) {
    std::string script(frame_error_view_template);
    replace_all(script, "__QORVI_APP_ORIGIN__", quoted(app_origin));
    replace_all(script, "__QORVI_FRAME_HANDLER__", frame_view_handler_name);
    replace_all(script, "__QORVI_VIEW_COLOUR__", frame_view_colour);
    return script;
}

std::string show_frame_error_script(std::string_view reason) {
    return call("show", quoted(reason));
}

std::string hide_frame_error_script() {
    return call("hide", "");
}

std::string reload_frame_script(std::string_view frame_address) {
    // Setting a frame's address loads it again even when it is the same one.
    return "(() => { const address = " + quoted(frame_address) +
           "; for (const frame of document.querySelectorAll('iframe')) { if (frame.src === "
           "address) { frame.src = address; return true; } } return false; })();";
}

}  // namespace qorvi::window

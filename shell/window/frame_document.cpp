#include "window/frame_document.hpp"

#include <nlohmann/json.hpp>

#include "common/text.hpp"

namespace qorvi::window {

extern const std::string_view frame_document_template;  // generated from frame_document.js

std::string frame_document_script(std::string_view app_origin) {
    std::string script(frame_document_template);
    replace_all(
        script, "__QORVI_APP_ORIGIN__",
        nlohmann::json(app_origin).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    replace_all(script, "__QORVI_FRAME_DOCUMENT_HANDLER__", frame_document_handler_name);
    return script;
}

}  // namespace qorvi::window

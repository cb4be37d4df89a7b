#pragma once

#include <string>
#include <string_view>

namespace qorvi::window {

// The channel in the shell's frame world (frame_view_world_name) on which the community frame
// says that it shows a document of its own, and which one: the engine's reports of resources and
// navigations look alike for the frame, its nested frames and their fetches, and only a script
// inside a document can tell which frame it is in.
inline constexpr std::string_view frame_document_handler_name = "qorviFrameDocument";

// The script that says so, for that world of every frame; `app_origin` is the page's
// (scheme://host[:port]). It posts the document's address.
std::string frame_document_script(std::string_view app_origin);

}  // namespace qorvi::window

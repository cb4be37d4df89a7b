#pragma once

#include <string>
#include <string_view>

namespace qorvi::window {

// The shell's own script world of the main window's top-level document, and the channel in it
// that carries the error view's "retry" to the shell: page scripts and frames cannot post to it.
inline constexpr std::string_view frame_view_world_name = "qorvi-frame";
inline constexpr std::string_view frame_view_handler_name = "qorviFrame";
inline constexpr std::string_view frame_view_retry_text = "retry";
// The view's background, which the tests look for on screen.
inline constexpr std::string_view frame_view_colour = "#232328";

// The script that draws the view over the community frame, for that world of documents of
// `app_origin` (scheme://host[:port]).
std::string frame_error_view_script(std::string_view app_origin);

// Calls into that script, for the shell to evaluate in that world.
std::string show_frame_error_script(std::string_view reason);
std::string hide_frame_error_script();

// Loads the page's frame that shows `frame_address` again, in any world of the top-level
// document; a page without such a frame (yet) is left as it is.
std::string reload_frame_script(std::string_view frame_address);

}  // namespace qorvi::window

#pragma once

#include <string>
#include <string_view>

#include "bridge/bridge_request.hpp"

namespace qorvi::bridge {

// Script that calls the page's one-shot function "_<id>" with a JSON value, or warns in the
// console when the page has no such function (it was reloaded, or answered already).
std::string answer_script(CallbackId id, std::string_view json_value);

// The JSON text of a string, safe to place in a script.
std::string json_string(std::string_view text);

// Script that writes an error about a text the bridge could not read to the page's console.
std::string console_error_script(std::string_view reason);

// Script that writes a warning to the page's console: the one place the program tells why
// something the user did came to nothing.
std::string console_warning_script(std::string_view text);

// The warning for an address the page asked to open outside that the desktop could not open.
std::string open_failure_script(std::string_view address, std::string_view why);

}  // namespace qorvi::bridge

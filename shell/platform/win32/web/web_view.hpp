#pragma once

#include <string>
#include <string_view>

#include "common/outcome.hpp"
#include "platform/win32/web/web_runtime.hpp"
#include "store/page_store.hpp"

namespace qorvi::win32 {

class Win32Shell;

// Starts the web view runtime and gives each of the shell's windows its web view, opening the
// page's origin. Waits, pumping messages, until every view exists or one cannot be made.
Status attach_web_views(Win32Shell& shell, const WebRuntime& runtime);

// Whether a document address is of the page's origin; web messages from anywhere else are dropped.
bool is_app_document(std::string_view address);

// The response headers the web view takes, one "name: value" line each, from the store's answer.
std::wstring header_lines(const store::PageResponse& response);

}  // namespace qorvi::win32

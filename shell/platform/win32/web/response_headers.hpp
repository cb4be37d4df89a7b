#pragma once

#include <string>

#include "store/page_store.hpp"

namespace qorvi::win32 {

// The response headers the web view takes, one "name: value" line each, from the store's answer.
std::wstring header_lines(const store::PageResponse& response);

}  // namespace qorvi::win32

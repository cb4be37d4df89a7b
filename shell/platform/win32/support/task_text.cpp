#include "platform/win32/support/task_text.hpp"

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

std::optional<std::string> text_of(HRESULT got, LPWSTR raw) {
    const TaskText owned(raw);
    if (FAILED(got) || !owned) {
        return std::nullopt;
    }
    return to_utf8(owned.get());
}

}  // namespace qorvi::win32

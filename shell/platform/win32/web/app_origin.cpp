#include "platform/win32/web/app_origin.hpp"

namespace qorvi::win32 {

Address app_origin_address() {
    return *parse_address(app_origin);
}

bool is_app_document(std::string_view address) {
    return on_origin(address, app_origin_address());
}

}  // namespace qorvi::win32

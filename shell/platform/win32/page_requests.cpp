#include "platform/win32/page_requests.hpp"

namespace qorvi::win32 {
namespace {

// A fragment never reaches the request.
std::string_view without_fragment(std::string_view address) {
    return address.substr(0, address.find('#'));
}

}  // namespace

void PageRequests::expect_document(std::string_view address) {
    expected_ =
        on_origin(address, origin_) ? std::string(without_fragment(address)) : std::string();
}

bool PageRequests::allowed(std::string_view address, bool document,
                           const std::optional<std::string>& referer) {
    if (document && !expected_.empty() && without_fragment(address) == expected_) {
        expected_.clear();
        return true;
    }
    return referer && on_origin(*referer, origin_);
}

}  // namespace qorvi::win32

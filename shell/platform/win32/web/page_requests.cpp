#include "platform/win32/web/page_requests.hpp"

#include <algorithm>

namespace qorvi::win32 {
namespace {

// A fragment never reaches the request.
std::string_view without_fragment(std::string_view address) {
    return address.substr(0, address.find('#'));
}

}  // namespace

std::optional<PageRequests::Ticket> PageRequests::expect_document(std::string_view address) {
    expected_.clear();
    if (!on_origin(address, origin_)) {
        return std::nullopt;
    }
    const std::string_view wanted = without_fragment(address);
    const auto held = std::find_if(held_.begin(), held_.end(),
                                   [&](const Held& each) { return each.address == wanted; });
    if (held != held_.end()) {
        const Ticket ticket = held->ticket;
        held_.erase(held);
        return ticket;
    }
    expected_ = std::string(wanted);
    return std::nullopt;
}

PageRequests::Verdict PageRequests::on_request(std::string_view address, bool document) {
    if (!document) {
        return {PageAnswer::Page};
    }
    if (!expected_.empty() && without_fragment(address) == expected_) {
        expected_.clear();
        return {PageAnswer::Page};
    }
    held_.push_back({++next_ticket_, std::string(without_fragment(address))});
    return {PageAnswer::Hold, next_ticket_};
}

bool PageRequests::give_up(Ticket ticket) {
    return std::erase_if(held_, [&](const Held& each) { return each.ticket == ticket; }) > 0;
}

}  // namespace qorvi::win32

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/address.hpp"

namespace qorvi::win32 {

// Which requests of the page's origin are the page's own. The runtime hands the program every
// frame's requests and names neither the frame nor the document behind one, so the page is known
// by two marks no other document can make: its main document is the one address the main
// frame's navigation was let through to, asked for once as a document; everything a document or
// worker of the origin loads carries that document's or worker's address as its Referer, a header
// web content cannot set.
class PageRequests {
public:
    explicit PageRequests(Address origin) : origin_(std::move(origin)) {}

    // The main frame is on its way to `address` of the origin.
    void expect_document(std::string_view address);

    // Whether the request may have the page; the expected document is answered once only.
    [[nodiscard]] bool allowed(std::string_view address, bool document,
                               const std::optional<std::string>& referer);

private:
    Address origin_;
    std::string expected_;
};

}  // namespace qorvi::win32

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/address.hpp"

namespace qorvi::win32 {

// How a request of the page's origin is answered.
enum class PageAnswer {
    Page,    // from the page store
    Refuse,  // an empty 403
    Hold,    // not yet: a document whose navigation has not been announced
};

// Which requests of the page's origin are the page's own. The runtime hands the program every
// frame's requests and names neither the frame nor the document behind one, and it says that the
// headers it shows may lack those the network stack adds, the Referer among them. So only
// documents are told apart: the page's files are public and a foreign frame cannot read them
// across origins, but a document of the origin would carry the bridge. The main frame's document
// is the one address announced for the main frame (before the program navigates it, or by the
// main frame's navigation event), answered once. The runtime may ask for a document before it
// raises the navigation event: such a request is held until the main frame's navigation claims
// it, and refused when the holder gives up waiting. Only the main frame's own navigations claim or
// announce: a frame's navigation to the same address (which the origin rule cancels) changes
// nothing of it, so a frame sent there beside the main frame cannot leave the page refused.
class PageRequests {
public:
    using Ticket = unsigned;
    struct Verdict {
        PageAnswer answer = PageAnswer::Refuse;
        Ticket ticket = 0;  // of a held request
    };

    explicit PageRequests(Address origin) : origin_(std::move(origin)) {}

    // The main frame is on its way to `address`. A document request of it already held is the
    // one answered (its ticket); else the next one is.
    std::optional<Ticket> expect_document(std::string_view address);

    // What the request gets. A held one is answered later, through its ticket.
    [[nodiscard]] Verdict on_request(std::string_view address, bool document);

    // The holder stops waiting: true when the request was still held (and is now to be refused).
    bool give_up(Ticket ticket);

private:
    struct Held {
        Ticket ticket;
        std::string address;
    };

    Address origin_;
    std::string expected_;
    std::vector<Held> held_;
    Ticket next_ticket_ = 0;
};

}  // namespace qorvi::win32

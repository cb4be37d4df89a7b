#include "platform/gtk/app/host_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace qorvi::gtk {

namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

void ask_system_resolver(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        const std::unique_ptr<addrinfo, AddressListDeleter> answer(found);
    }
}

}  // namespace qorvi::gtk

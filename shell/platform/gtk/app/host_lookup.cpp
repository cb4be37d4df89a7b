#include "platform/gtk/app/host_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <system_error>
#include <thread>

#include "common/host_name.hpp"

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

void look_up_host_early(std::string_view address,
                        const std::function<void(const std::string&)>& look_up) {
    auto name = name_to_look_up(address);
    if (!name) {
        return;
    }
    try {
        // Detached: nobody here wants the answer, and the process may end before it comes.
        std::thread([look_up, name = std::move(*name)] { look_up(name); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the engine looks the host up itself, as it would anyway.
    }
}

}  // namespace qorvi::gtk

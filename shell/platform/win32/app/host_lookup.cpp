#include "platform/win32/app/host_lookup.hpp"

// Before windows.h, which would otherwise bring the first Winsock's declarations.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

namespace qorvi::win32 {

namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Winsock for as long as it lives; every started use ends with a clean-up of its own.
class Winsock {
public:
    Winsock() : started_(WSAStartup(MAKEWORD(2, 2), &data_) == 0) {}
    ~Winsock() {
        if (started_) {
            WSACleanup();
        }
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    Winsock(Winsock&&) = delete;
    Winsock& operator=(Winsock&&) = delete;
    [[nodiscard]] bool started() const { return started_; }

private:
    WSADATA data_{};
    bool started_;
};

}  // namespace

void ask_system_resolver(const std::string& name) {
    const Winsock winsock;
    if (!winsock.started()) {
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        const std::unique_ptr<addrinfo, AddressListDeleter> answer(found);
    }
}

}  // namespace qorvi::win32

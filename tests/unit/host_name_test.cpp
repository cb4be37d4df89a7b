#include "common/host_name.hpp"

#include <gtest/gtest.h>

namespace qorvi {
namespace {

TEST(HostName, NameToLookUpIsTheAddressesHostUnlessItNeedsNone) {
    const struct {
        const char* address = nullptr;
        std::optional<std::string> name;
    } cases[] = {
        {"https://music.halvenro.com", "music.halvenro.com"},
        {"https://Music.Test:8443/?appver=1.0.1#x", "music.test"},
        {"https://user@music.test/", "music.test"},
        {"http://localhost:47831", "localhost"},
        {"https://1.example/", "1.example"},
        // Addresses by number ask no resolver.
        {"http://127.0.0.1:47831", std::nullopt},
        {"https://[::1]:443/", std::nullopt},
        {"https://[2001:db8::1]/", std::nullopt},
        // No address, or no host in it.
        {"", std::nullopt},
        {"music.test", std::nullopt},
        {"https:///path", std::nullopt},
        {"file:///etc/hosts", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_to_look_up(c.address), c.name) << c.address;
    }
}

}  // namespace
}  // namespace qorvi

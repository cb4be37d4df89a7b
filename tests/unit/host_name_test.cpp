#include "common/host_name.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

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

// The early look-up of the community's host never holds up start-up: the caller goes on while
// the resolver is still busy, and the resolver is asked on a thread of its own about the host.
TEST(HostLookup, AsksAboutTheHostOnAThreadOfItsOwnAndDoesNotWaitForTheAnswer) {
    struct Resolver {
        std::promise<void> answer;
        std::shared_future<void> answered = answer.get_future().share();
        std::promise<std::pair<std::string, std::thread::id>> asked;
    };
    // Shared with the look-up's thread, which outlives this test's frame.
    auto resolver = std::make_shared<Resolver>();
    auto asked = resolver->asked.get_future();
    look_up_host_early("https://Music.Test:8443/?appver=1.0.1",
                       [resolver](const std::string& name) {
                           resolver->asked.set_value({name, std::this_thread::get_id()});
                           // A resolver slow to answer; one asked on the caller's thread gives up
                           // in time.
                           resolver->answered.wait_for(std::chrono::seconds(5));
                       });
    // Back here while the resolver has not answered.
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [name, thread] = asked.get();
    EXPECT_EQ(name, "music.test");
    EXPECT_NE(thread, std::this_thread::get_id());
    resolver->answer.set_value();
}

}  // namespace
}  // namespace qorvi

// The early look-up of the community's host never holds up start-up: the caller goes on while
// the resolver is still busy, and the resolver is asked on a thread of its own about the host.

#include "platform/win32/app/host_lookup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace qorvi::win32 {
namespace {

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
}  // namespace qorvi::win32

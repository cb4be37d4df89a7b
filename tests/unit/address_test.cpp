#include "common/address.hpp"

#include <gtest/gtest.h>

namespace qorvi {
namespace {

TEST(Address, SplitsOriginPathQueryAndFragment) {
    const auto a = parse_address("HTTPS://User@Qorvi.LocalHost:8443/a/b%20c?x=1#top");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scheme, "https");
    EXPECT_EQ(a->host, "qorvi.localhost");
    EXPECT_EQ(a->port, 8443);
    EXPECT_EQ(a->path, "/a/b%20c");
    EXPECT_EQ(a->query, "x=1");
    EXPECT_EQ(a->fragment, "top");

    const auto v6 = parse_address("http://[::1]:1420/");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 1420);
}

TEST(Address, RefusesWhatIsNotAnAbsoluteHierarchicalAddress) {
    for (const char* text : {"", "/index.html", "mailto:a@b", "1http://x/", "http://x:99999/",
                             "http://x:12a/", "http://[::1/", "ht tp://x/"}) {
        EXPECT_FALSE(parse_address(text)) << text;
    }
}

TEST(Address, UserInformationBackslashesAndEmptyHosts) {
    const struct {
        const char* text = nullptr;
        const char* host = nullptr;  // nullptr: no address at all
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"https://user:secret@qorvi.localhost:8443/x", "qorvi.localhost", 8443},
        {"https://qorvi.localhost:1@evil.example/", "evil.example", std::nullopt},
        {"http://a@b@c/", "c", std::nullopt},
        {"http://@qorvi.localhost/", "qorvi.localhost", std::nullopt},
        // A browser reads the backslash as the end of the authority: host "evil.example".
        {"https://evil.example\\@qorvi.localhost/", nullptr, std::nullopt},
        {"https://evil.example\\.qorvi.localhost/", nullptr, std::nullopt},
        {"http:///x", nullptr, std::nullopt},
        {"http://:80/", nullptr, std::nullopt},
        {"http://user@/", nullptr, std::nullopt},
        {"file:///etc/passwd", nullptr, std::nullopt},
        {"http://[]/", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto a = parse_address(c.text);
        if (c.host == nullptr) {
            EXPECT_FALSE(a) << c.text;
            continue;
        }
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
    }
    const auto origin = parse_address("https://qorvi.localhost");
    ASSERT_TRUE(origin);
    EXPECT_FALSE(on_origin("https://evil.example\\@qorvi.localhost/", *origin));
    EXPECT_TRUE(on_origin("https://user@qorvi.localhost/", *origin));
}

TEST(Address, SameOriginComparesSchemeHostAndEffectivePort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://qorvi.localhost/", "https://qorvi.localhost:443/x?y", true},
        {"http://127.0.0.1/", "http://127.0.0.1:80/", true},
        {"https://qorvi.localhost/", "http://qorvi.localhost/", false},
        {"https://qorvi.localhost/", "https://qorvi.localhost:444/", false},
        {"https://qorvi.localhost/", "https://qorvi.localhost.evil.com/", false},
        {"qorvi://localhost/", "qorvi://localhost/assets/x.js", true},
        {"qorvi://localhost/", "qorvi://other/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_origin(*parse_address(c.a), *parse_address(c.b)), c.same)
            << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace qorvi

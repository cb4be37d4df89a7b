#include "store/icon_font.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorvi::store {
namespace {

// As the page build writes it, with the rules that do not matter here cut short.
constexpr std::string_view sheet =
    "html{margin:0}@font-face{font-family:iconfont;"
    "src:url(//fonts.test:8443/t/c/f.woff2?t=1) format(\"woff2\"),"
    "url('//fonts.test:8443/t/c/f.woff?t=1') format(\"woff\"),"
    "url(\"//fonts.test:8443/t/c/f.ttf?t=1\") format(\"truetype\"),"
    "url(//fonts.test:8443/t/c/readme.html),"              // named, but no font
    "url(//elsewhere.test/t/c/g.woff2)}"                   // another host
    ".x{background:url(//fonts.test:8443/t/c/bg.woff2)}";  // not a font-face rule

IconFontFiles files() {
    return {IconFontSource::parse("https", "fonts.test:8443").value(), sheet};
}

TEST(IconFontFiles, OnlyTheFontFilesTheStyleSheetNames) {
    EXPECT_EQ(files().files(),
              (std::vector<std::string>{"/t/c/f.woff2?t=1", "/t/c/f.woff?t=1", "/t/c/f.ttf?t=1"}));
}

TEST(IconFontFiles, RequestsMapToTheirFileOrAreRefused) {
    const struct {
        const char* request;
        std::optional<std::string> upstream;
        std::string_view type;
    } cases[] = {
        {"qorvi://fonts.test:8443/t/c/f.woff2?t=1", "https://fonts.test:8443/t/c/f.woff2?t=1",
         "font/woff2"},
        {"qorvi://fonts.test:8443/t/c/f.woff?t=1", "https://fonts.test:8443/t/c/f.woff?t=1",
         "font/woff"},
        {"qorvi://FONTS.test:8443/t/c/f.ttf?t=1", "https://fonts.test:8443/t/c/f.ttf?t=1",
         "font/ttf"},
        {"qorvi://fonts.test:8443/t/c/f.woff2", std::nullopt, {}},        // query missing
        {"qorvi://fonts.test:8443/t/c/f.woff2?t=2", std::nullopt, {}},    // another query
        {"qorvi://fonts.test:8443/t/c/f.woff2?t=1&x", std::nullopt, {}},  // more query
        {"qorvi://fonts.test:8443/t/c/F.woff2?t=1", std::nullopt, {}},    // letter case
        {"qorvi://fonts.test:8443/t/c/%66.woff2?t=1", std::nullopt, {}},  // encoded
        {"qorvi://fonts.test:8443/t/c/../c/f.woff2?t=1", std::nullopt, {}},
        {"qorvi://fonts.test:8443/t/c/f.woff2?t=1#x", std::nullopt, {}},
        {"qorvi://fonts.test:8443/t/c/readme.html", std::nullopt, {}},  // named, no font
        {"qorvi://fonts.test:8443/t/c/bg.woff2", std::nullopt, {}},     // outside font-face
        {"qorvi://fonts.test:8443/", std::nullopt, {}},
        {"qorvi://fonts.test/t/c/f.woff2?t=1", std::nullopt, {}},      // port missing
        {"qorvi://fonts.test:443/t/c/f.woff2?t=1", std::nullopt, {}},  // another port
        {"qorvi://elsewhere.test/t/c/g.woff2", std::nullopt, {}},      // another host
        {"qorvi://user@fonts.test:8443/t/c/f.woff2?t=1", "https://fonts.test:8443/t/c/f.woff2?t=1",
         "font/woff2"},  // user information never travels on: the host is the build's
    };
    const auto rule = files();
    for (const auto& c : cases) {
        const auto address = parse_address(c.request);
        ASSERT_TRUE(address) << c.request;
        const auto fetch = rule.fetch_for(*address);
        ASSERT_EQ(fetch.has_value(), c.upstream.has_value()) << c.request;
        if (fetch) {
            EXPECT_EQ(fetch->upstream, *c.upstream) << c.request;
            EXPECT_EQ(fetch->content_type, c.type) << c.request;
        }
    }
}

TEST(IconFontSource, HttpsOrLoopbackHttpOnly) {
    const struct {
        const char* scheme;
        const char* host;
        bool accepted;
    } cases[] = {
        {"https", "iconfont.example.com", true},
        {"https", "127.0.0.1:8443", true},
        {"http", "127.0.0.1:47832", true},
        {"http", "localhost:47832", true},
        {"http", "[::1]:47832", true},
        {"http", "iconfont.example.com", false},  // in the clear from the network
        {"http", "127.0.0.1.example.com", false},
        {"ftp", "127.0.0.1", false},
        {"https", "", false},
        {"https", "host/path", false},
        {"https", "host?q", false},
        {"https", "user@host", false},
        {"https", "host:99999", false},
    };
    for (const auto& c : cases) {
        const auto source = IconFontSource::parse(c.scheme, c.host);
        EXPECT_EQ(source.ok(), c.accepted) << c.scheme << "://" << c.host;
        if (!source.ok()) {
            EXPECT_FALSE(source.failure().description.empty());
        }
    }
}

TEST(IconFontFiles, TheBuiltPageNamesItsThreeFontFiles) {
    // The style sheet compiled into this build, against the host the build configured.
    const auto source = IconFontSource::parse(QORVI_ICONFONT_SCHEME, QORVI_ICONFONT_HOST);
    ASSERT_TRUE(source) << source.failure().description;
    const AssetTable table(embedded_page_assets());
    const IconFontFiles built(source.value(), page_style_sheet(table));
    ASSERT_EQ(built.files().size(), 3U);
    for (const auto& file : built.files()) {
        EXPECT_TRUE(file.starts_with("/t/c/font_4174381_9u18loxikrh.")) << file;
        EXPECT_TRUE(file.ends_with("?t=1692523267311")) << file;
    }
}

}  // namespace
}  // namespace qorvi::store

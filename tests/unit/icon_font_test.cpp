#include "store/icon_font.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
    "url(//fonts.test:8443/t/c/f.otf?t=1) format(\"opentype\"),"  // a format not embedded
    "url(//fonts.test:8443/t/c/readme.html),"                     // named, but no font
    "url(//elsewhere.test/t/c/g.woff2)}"                          // another host
    ".x{background:url(//fonts.test:8443/t/c/bg.woff2)}";         // not a font-face rule

std::shared_ptr<const AssetTable> embedded_font() {
    return std::make_shared<const AssetTable>(embedded_icon_font_files());
}

// The file the build made, which the table must hold byte for byte.
std::string built_file(const std::string& name) {
    std::ifstream in(std::string(QORVI_ICON_FONT_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IconFontStore, AnswersTheSheetsFontFilesFromTheEmbeddedFontAndRefusesTheRest) {
    const struct {
        const char* page_origin;
        const char* request;
        std::optional<std::string> file;  // the embedded file answered, or nothing: refused
        std::string_view type;
    } cases[] = {
        // The Linux page's scheme.
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff2?t=1", "iconfont.woff2",
         "font/woff2"},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff?t=1", "iconfont.woff",
         "font/woff"},
        {"qorvi://localhost", "qorvi://FONTS.test:8443/t/c/f.ttf?t=1", "iconfont.ttf", "font/ttf"},
        {"qorvi://localhost", "qorvi://user@fonts.test:8443/t/c/f.ttf?t=1", "iconfont.ttf",
         "font/ttf"},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff2", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff2?t=2", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff2?t=1&x", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/F.woff2?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/%66.woff2?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/../c/f.woff2?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.woff2?t=1#x", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/f.otf?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/readme.html", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/t/c/bg.woff2", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:8443/", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test/t/c/f.woff2?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://fonts.test:443/t/c/f.woff2?t=1", std::nullopt, {}},
        {"qorvi://localhost", "qorvi://elsewhere.test/t/c/g.woff2", std::nullopt, {}},
        {"qorvi://localhost", "https://fonts.test:8443/t/c/f.woff2?t=1", std::nullopt, {}},
        // The Windows page's scheme.
        {"https://qorvi.localhost", "https://fonts.test:8443/t/c/f.woff2?t=1", "iconfont.woff2",
         "font/woff2"},
        {"https://qorvi.localhost", "https://fonts.test:8443/t/c/f.ttf?t=1", "iconfont.ttf",
         "font/ttf"},
        {"https://qorvi.localhost", "https://fonts.test:8443/t/c/index.html", std::nullopt, {}},
        {"https://qorvi.localhost", "http://fonts.test:8443/t/c/f.woff2?t=1", std::nullopt, {}},
        {"https://qorvi.localhost", "qorvi://fonts.test:8443/t/c/f.woff2?t=1", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const IconFontStore store(c.page_origin, "fonts.test:8443", sheet, embedded_font());
        const auto address = parse_address(c.request);
        ASSERT_TRUE(address) << c.request;
        const auto answer = store.handle(*address);
        ASSERT_EQ(answer.has_value(), c.file.has_value()) << c.request;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->content_type, c.type) << c.request;
        const decltype(answer->headers) headers = {
            Header{"Access-Control-Allow-Origin", c.page_origin}, Header{"Content-Type", c.type},
            Header{"X-Content-Type-Options", "nosniff"}};
        EXPECT_EQ(answer->headers, headers) << c.request;
        const std::string body(answer->body.begin(), answer->body.end());
        EXPECT_EQ(body, built_file(*c.file)) << c.request;
    }
}

TEST(IconFontStore, ListsOnlyTheFontFilesItCanAnswer) {
    const IconFontStore store("qorvi://localhost", "fonts.test:8443", sheet, embedded_font());
    EXPECT_EQ(store.files(),
              (std::vector<std::string>{"/t/c/f.woff2?t=1", "/t/c/f.woff?t=1", "/t/c/f.ttf?t=1"}));
    EXPECT_EQ(store.origin(), "qorvi://fonts.test:8443");
    // A format the table lacks is refused even where the sheet names it.
    const auto entries = embedded_icon_font_files();
    const auto ttf_only = std::make_shared<const AssetTable>(entries.first(1));
    ASSERT_EQ(ttf_only->entries()[0].key, "/iconfont.ttf");
    const IconFontStore partial("qorvi://localhost", "fonts.test:8443", sheet, ttf_only);
    EXPECT_EQ(partial.files(), (std::vector<std::string>{"/t/c/f.ttf?t=1"}));
    EXPECT_FALSE(partial.handle(*parse_address("qorvi://fonts.test:8443/t/c/f.woff2?t=1")));
}

TEST(IconFontStore, AHostThatIsNoHostAnswersNothing) {
    for (const char* host : {"", "fonts.test/t", "fonts.test?q", "user@fonts.test",
                             "fonts.test:99999", "fonts.test#x", ":8443"}) {
        const IconFontStore store("qorvi://localhost", host, sheet, embedded_font());
        EXPECT_TRUE(store.files().empty()) << host;
        EXPECT_TRUE(store.origin().empty()) << host;
        EXPECT_FALSE(store.for_font_host(*parse_address("qorvi://fonts.test/t/c/f.woff2?t=1")))
            << host;
    }
}

TEST(IconFontStore, TheBuiltPageNamesItsThreeFontFilesAndEachIsAnswered) {
    // The style sheet compiled into this build, against the host the build configured.
    const AssetTable page(embedded_page_assets());
    const IconFontStore store("https://qorvi.localhost", QORVI_ICONFONT_HOST,
                              page_style_sheet(page), embedded_font());
    const auto files = store.files();
    ASSERT_EQ(files.size(), 3U);
    for (const auto& file : files) {
        EXPECT_TRUE(file.starts_with("/t/c/font_4174381_9u18loxikrh.")) << file;
        EXPECT_TRUE(file.ends_with("?t=1692523267311")) << file;
        const auto answer =
            store.handle(*parse_address("https://" + std::string(QORVI_ICONFONT_HOST) + file));
        ASSERT_TRUE(answer) << file;
        EXPECT_GT(answer->body.size(), 100U) << file;
    }
}

TEST(EmbeddedIconFont, HoldsTheBuiltFilesEachAFewKilobytesAtMost) {
    const struct {
        const char* key;
        std::string_view magic;
    } files[] = {
        {"/iconfont.ttf", std::string_view("\0\1\0\0", 4)},
        {"/iconfont.woff", "wOFF"},
        {"/iconfont.woff2", "wOF2"},
    };
    const AssetTable table(embedded_icon_font_files());
    ASSERT_EQ(table.entries().size(), std::size(files));
    for (const auto& file : files) {
        const auto bytes = table.lookup(file.key);
        ASSERT_TRUE(bytes) << file.key;
        const std::string body(bytes->begin(), bytes->end());
        EXPECT_EQ(body, built_file(std::string(file.key).substr(1))) << file.key;
        EXPECT_TRUE(body.starts_with(file.magic)) << file.key;
        EXPECT_LE(body.size(), 4096U) << file.key;
        EXPECT_LE(table.find(file.key)->stored.size(), 4096U) << file.key;
    }
}

}  // namespace
}  // namespace qorvi::store

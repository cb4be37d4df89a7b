/*
 * Checks how font requests for the style sheet's host are answered from font files embedded in the
 * program. A request text passes through parse_address and then IconFontStore::handle, which
 * returns an answer with headers and body, or nothing. The store combines the page's origin, the
 * font host and a list of addresses whose keys are looked up in an AssetTable. Sample addresses
 * exercise the matching rules, and one test uses the host and addresses of the build itself.
 * Bodies are compared with the font files on disk, so the build's font directory must exist when
 * the tests run.
 */
#include "store/icon_font.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qorvi::store {
namespace {

// As the build reads them from a style sheet naming the host "fonts.test:8443".
constexpr std::array<IconFontAddress, 3> addresses{{
    {"/t/c/f.woff2?t=1", "/iconfont.woff2", "font/woff2"},
    {"/t/c/f.woff?t=1", "/iconfont.woff", "font/woff"},
    {"/t/c/f.ttf?t=1", "/iconfont.ttf", "font/ttf"},
}};

AssetTable embedded_font() {
    return AssetTable(embedded_icon_font_files());
}

// The file the build made, which the table must hold byte for byte.
std::string built_file(const std::string& name) {
    // Binary mode keeps line-end translation on Windows from changing the bytes. A file that can't
    // be opened gives an empty string, not an error, so it shows only through the caller's
    // comparison.
    std::ifstream in(std::string(QORVI_ICON_FONT_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Path and query must equal a listed target character for character: with "/t/c/f.woff2?t=1" in
// the list, a missing query, "?t=2", a capital F, "%66" for the f, a ".." segment and a fragment
// are all refused. The host is matched more loosely, ignoring letter case and a user name before
// "@". The port must match, and the scheme must be the page's own, so a qorvi page gets nothing
// for an https request, nor an https page for a qorvi one.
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
        const IconFontStore store(c.page_origin, "fonts.test:8443", addresses, embedded_font());
        const auto address = parse_address(c.request);
        // Refused requests must parse too, which shows that the refusal comes from handle() and
        // not from the address parser.
        ASSERT_TRUE(address) << c.request;
        const auto answer = store.handle(*address);
        ASSERT_EQ(answer.has_value(), c.file.has_value()) << c.request;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->content_type, c.type) << c.request;
        // The font host is another origin than the page, and browsers use a cross-origin font only
        // when Access-Control-Allow-Origin admits the page. The whole header set is compared, so
        // an added header fails here too.
        const decltype(answer->headers) headers = {
            Header{"Access-Control-Allow-Origin", c.page_origin}, Header{"Content-Type", c.type},
            Header{"X-Content-Type-Options", "nosniff"}};
        EXPECT_EQ(answer->headers, headers) << c.request;
        const std::string body(answer->body.begin(), answer->body.end());
        EXPECT_EQ(body, built_file(*c.file)) << c.request;
    }
}

TEST(IconFontStore, AFileTheTableLacksIsRefused) {
    const auto entries = embedded_icon_font_files();
    // Only the first file goes into the table, while the address list still names all three. The
    // next line pins which file that is, because the last two expectations depend on it.
    const AssetTable ttf_only(entries.first(1));
    ASSERT_EQ(ttf_only.entries()[0].key, "/iconfont.ttf");
    const IconFontStore partial("qorvi://localhost", "fonts.test:8443", addresses, ttf_only);
    EXPECT_FALSE(partial.handle(*parse_address("qorvi://fonts.test:8443/t/c/f.woff2?t=1")));
    EXPECT_TRUE(partial.handle(*parse_address("qorvi://fonts.test:8443/t/c/f.ttf?t=1")));
}

TEST(IconFontStore, ItsHostAsAnOriginOnThePagesScheme) {
    const struct {
        const char* page_origin;
        const char* host;
        const char* origin;  // empty: the host is no host, and nothing is answered
    } cases[] = {
        {"https://qorvi.localhost", "fonts.test:8443", "https://fonts.test:8443"},
        {"https://qorvi.localhost", "Fonts.Test", "https://fonts.test"},
        {"qorvi://localhost", "127.0.0.1:47832", "qorvi://127.0.0.1:47832"},
        {"qorvi://localhost", "", ""},
        {"qorvi://localhost", "fonts.test/t", ""},
        {"qorvi://localhost", "fonts.test?q", ""},
        {"qorvi://localhost", "user@fonts.test", ""},
        {"qorvi://localhost", "fonts.test:99999", ""},
        {"qorvi://localhost", "fonts.test#x", ""},
        {"qorvi://localhost", ":8443", ""},
        {"qorvi://localhost", "[::1]:8443", ""},
        {"not an origin", "fonts.test", ""},
    };
    for (const auto& c : cases) {
        const IconFontStore store(c.page_origin, c.host, addresses, embedded_font());
        EXPECT_EQ(store.origin(), c.origin) << c.host;
        if (*c.origin != '\0') {
            EXPECT_TRUE(store.handle(*parse_address(c.origin + std::string("/t/c/f.ttf?t=1"))))
                << c.host;
        } else {
            EXPECT_FALSE(store.for_font_host(*parse_address("qorvi://fonts.test/"))) << c.host;
        }
    }
}

TEST(IconFontStore, TheBuiltStyleSheetsThreeFontAddressesAreEachAnswered) {
    // The addresses the build read from the style sheet compiled into this build, for its host.
    EXPECT_EQ(icon_font_host(), QORVI_ICONFONT_HOST);
    const auto built = icon_font_addresses();
    ASSERT_EQ(built.size(), 3U);
    const AssetTable page(embedded_page_assets());
    std::string sheet;
    // If several style sheets exist, the last one is kept; if none does, sheet stays empty and the
    // url search below fails for each address.
    for (const auto& entry : page.entries()) {
        if (entry.key.ends_with(".css")) {
            const auto bytes = page.lookup(entry.key);
            sheet.assign(bytes->begin(), bytes->end());
        }
    }
    const IconFontStore store("https://qorvi.localhost");
    for (const auto& address : built) {
        EXPECT_TRUE(address.target.starts_with("/t/c/font_4174381_9u18loxikrh.")) << address.target;
        EXPECT_TRUE(address.target.ends_with("?t=1692523267311")) << address.target;
        EXPECT_NE(sheet.find("url(//" + std::string(QORVI_ICONFONT_HOST) +
                             std::string(address.target) + ")"),
                  std::string::npos)
            << address.target;
        const auto answer = store.handle(*parse_address(
            "https://" + std::string(QORVI_ICONFONT_HOST) + std::string(address.target)));
        ASSERT_TRUE(answer) << address.target;
        EXPECT_EQ(answer->content_type, address.content_type);
        // The query goes first, so "/t/c/f.woff2?t=1" leaves ".woff2" to match the key
        // "/iconfont.woff2". An address paired with a file of another format fails here.
        const auto path = address.target.substr(0, address.target.find('?'));
        EXPECT_EQ(path.substr(path.rfind('.')), address.key.substr(address.key.rfind('.')));
    }
}

TEST(EmbeddedIconFont, HoldsTheBuiltFilesEachAFewKilobytesAtMost) {
    const struct {
        const char* key;
        // The TrueType mark needs its explicit length of 4: it begins with a NUL, so read as a C
        // string it would have length 0, and starts_with would hold for any body.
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

#include "store/page_store.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace qorvi::store {
namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A small table standing in for the page, so each rule is seen on bodies it can tell apart.
// Streams and sizes may be spoiled before store() is called.
class Fixture {
public:
    explicit Fixture(const std::map<std::string, std::string>& files) {
        for (const auto& [key, body] : files) {  // map order: sorted, as the generator writes
            keys_.push_back(key);
            streams_.push_back(compress(body));
            sizes_.push_back(body.size());
        }
    }
    std::vector<std::uint8_t>& stream(std::size_t i) { return streams_[i]; }
    std::size_t& size(std::size_t i) { return sizes_[i]; }
    PageStore store() {
        entries_.clear();
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            entries_.push_back({keys_[i], streams_[i], sizes_[i]});
        }
        return {std::make_shared<AssetTable>(entries_), "https://qorvi.localhost"};
    }

private:
    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> streams_;
    std::vector<std::size_t> sizes_;
    std::vector<EmbeddedAsset> entries_;
};

const std::map<std::string, std::string> page_files = {
    {"/assets/app.js", "console.log(1)"}, {"/assets/app.css", "body{}"},
    {"/index.html", "<!doctype html>"},   {"/kelo.svg", "<svg/>"},
    {"/a b.svg", "<svg id=space/>"},
};

TEST(PageStore, AnswersAddressesByTheirPath) {
    Fixture fixture(page_files);
    const PageStore store = fixture.store();
    const struct {
        const char* address;
        const char* body;
        const char* type;
    } cases[] = {
        // The root, with or without "/", query and fragment ignored.
        {"https://qorvi.localhost", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/?appver=1#x", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost#/assets/app.js", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/index.html", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/assets/app.js", "console.log(1)", "text/javascript"},
        {"https://qorvi.localhost/assets/app.js?v=2#frag", "console.log(1)", "text/javascript"},
        {"https://qorvi.localhost/assets/app.css", "body{}", "text/css"},
        {"https://qorvi.localhost/kelo.svg", "<svg/>", "image/svg+xml"},
        {"https://QORVI.localhost:443/kelo.svg", "<svg/>", "image/svg+xml"},
        {"https://qorvi.localhost:443/kelo.svg", "<svg/>", "image/svg+xml"},
        // Escapes are decoded once, then compared with the keys exactly.
        {"https://qorvi.localhost/a%20b.svg", "<svg id=space/>", "image/svg+xml"},
        {"https://qorvi.localhost/%6b%65%6C%6f.svg", "<svg/>", "image/svg+xml"},
        {"https://qorvi.localhost/assets%2Fapp.js", "console.log(1)", "text/javascript"},
        // Paths that name no key get the index document.
        {"https://qorvi.localhost/KELO.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/missing.js", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/community/room/7", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost//kelo.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/kelo.svg/", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/./kelo.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/assets/../kelo.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/%2e%2e/kelo.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/assets\\app.js", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/kelo.svg%00.js", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/kelo%zz.svg", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/kelo.svg%", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/kelo.svg%4", "<!doctype html>", "text/html"},
        {"https://qorvi.localhost/%252e%252e/kelo.svg", "<!doctype html>", "text/html"},
    };
    for (const auto& c : cases) {
        const auto answer = store.handle(c.address);
        ASSERT_TRUE(answer) << c.address;
        const PageResponse& r = answer.value();
        EXPECT_EQ(text_of(r.body), c.body) << c.address;
        EXPECT_EQ(r.content_type, c.type) << c.address;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.reason, "OK");
        const decltype(r.headers) headers = {
            Header{"Access-Control-Allow-Origin", "https://qorvi.localhost"},
            Header{"Content-Type", c.type}};
        EXPECT_EQ(r.headers, headers) << c.address;
    }
}

TEST(PageStore, OverlongPathIsStillAnsweredWithTheIndex) {
    Fixture fixture(page_files);
    const PageStore store = fixture.store();
    const auto answer = store.handle("https://qorvi.localhost/" + std::string(1 << 20, 'a'));
    ASSERT_TRUE(answer);
    EXPECT_EQ(text_of(answer.value().body), "<!doctype html>");
}

TEST(PageStore, RefusesAddressesOfAnotherOrigin) {
    Fixture fixture(page_files);
    const PageStore store = fixture.store();
    for (const char* address :
         {"https://evil.localhost/", "http://qorvi.localhost/", "https://qorvi.localhost.evil/",
          "https://qorvi.localhostx/", "https://qorvi.localhost:8443/", "/index.html", ""}) {
        EXPECT_FALSE(store.handle(address)) << address;
    }
}

TEST(PageStore, CorruptStreamCountsAsMissing) {
    Fixture fixture(page_files);
    // Keys in sorted order: "/a b.svg", "/assets/app.css", "/assets/app.js", "/index.html", ...
    for (auto& byte : fixture.stream(2)) {
        byte ^= 0x5a;
    }
    const PageStore store = fixture.store();
    const auto answer = store.handle("https://qorvi.localhost/assets/app.js");
    ASSERT_TRUE(answer);
    EXPECT_EQ(text_of(answer.value().body), "<!doctype html>");
    EXPECT_EQ(answer.value().content_type, "text/html");
}

TEST(PageStore, StreamOfTheWrongLengthCountsAsMissing) {
    Fixture fixture(page_files);
    fixture.size(2) += 1;  // "/assets/app.js": recorded longer than the stream decodes to
    fixture.size(1) -=
        1;  // "/assets/app.css"  // recorded shorter: the rest must not be cut off silently
    const PageStore store = fixture.store();
    for (const char* path : {"/assets/app.js", "/assets/app.css"}) {
        const auto answer = store.handle(std::string("https://qorvi.localhost") + path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(text_of(answer.value().body), "<!doctype html>") << path;
    }
}

TEST(PageStore, FailsWhenTheIndexCannotBeProduced) {
    Fixture only_icon(std::map<std::string, std::string>{{"/kelo.svg", "<svg/>"}});
    const PageStore without_index = only_icon.store();
    EXPECT_FALSE(without_index.handle("https://qorvi.localhost/"));
    EXPECT_FALSE(without_index.handle("https://qorvi.localhost/missing"));
    EXPECT_TRUE(without_index.handle("https://qorvi.localhost/kelo.svg"));

    Fixture corrupt_index(page_files);
    corrupt_index.stream(3).resize(3);  // "/index.html", truncated
    const PageStore store = corrupt_index.store();
    EXPECT_FALSE(store.handle("https://qorvi.localhost/"));
    EXPECT_FALSE(store.handle("https://qorvi.localhost/missing"));
    EXPECT_TRUE(store.handle("https://qorvi.localhost/kelo.svg"));
}

// The table the build embeds: exactly the built page folder, each stream decoding to its file.
TEST(EmbeddedPage, TableHoldsEveryBuiltFileAndNothingElse) {
    namespace fs = std::filesystem;
    const AssetTable table(embedded_page_assets());
    std::set<std::string> built;
    for (const auto& item : fs::recursive_directory_iterator(QORVI_PAGE_DIST)) {
        if (item.is_regular_file()) {
            built.insert("/" + fs::relative(item.path(), QORVI_PAGE_DIST).generic_string());
        }
    }
    std::set<std::string> keys;
    for (const auto& entry : table.entries()) {
        keys.emplace(entry.key);
        // A 22-bit window: first WBITS bit set, then the three bits holding 22 - 17.
        ASSERT_FALSE(entry.stored.empty());
        EXPECT_EQ(entry.stored[0] & 0x0f, 0x0b) << entry.key;
        std::ifstream file(fs::path(QORVI_PAGE_DIST) / std::string(entry.key.substr(1)),
                           std::ios::binary);
        const Bytes on_disk{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(table.lookup(entry.key), on_disk) << entry.key;
    }
    EXPECT_EQ(keys, built);
    EXPECT_EQ(keys.size(), 5U);
}

TEST(EmbeddedPage, ServesEveryAssetWithItsType) {
    const PageStore store(std::make_shared<AssetTable>(embedded_page_assets()),
                          "qorvi://localhost");
    std::map<std::string, int> types;
    for (const auto& entry : embedded_page_assets()) {
        const auto answer = store.handle("qorvi://localhost" + std::string(entry.key));
        ASSERT_TRUE(answer) << entry.key;
        ++types[std::string(answer.value().content_type)];
        EXPECT_EQ(answer.value().body.size(), entry.size);
    }
    const std::map<std::string, int> expected = {
        {"text/html", 1}, {"text/javascript", 1}, {"text/css", 1}, {"image/svg+xml", 2}};
    EXPECT_EQ(types, expected);

    const auto index = store.handle("qorvi://localhost/");
    ASSERT_TRUE(index);
    const std::string html = text_of(index.value().body);
    EXPECT_NE(html.find("href=\"/kelo.svg\""), std::string::npos);
    EXPECT_NE(html.find("<div id=\"app\"></div>"), std::string::npos);
}

}  // namespace
}  // namespace qorvi::store

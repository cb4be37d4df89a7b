#include "app/open_pattern.hpp"

#include <gtest/gtest.h>

#include "app/page_access_settings.hpp"

namespace qorvi::app {
namespace {

TEST(OpenPattern, DecidesWhatMayBeOpened) {
    const auto pattern = OpenPattern::compile(open_pattern_text);
    ASSERT_TRUE(pattern) << pattern.failure().description;
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"mailto:", false},
        {"mailto:a", false},  // one word character and nothing after it
        {"mailto:ab", true},
        {"tel:12", true},
        {"https://a", false},
        {"https://ab", true},
        {"https://1b", true},
        {"http://example.com/x", true},
        {"https://_x", true},    // connector punctuation is a word character
        {"https://-x", false},   // first character after "//" must be a word character
        {"https://音乐", true},  // letters of every script, not only ASCII
        {"https://éa", true},
        {"HTTPS://ab", false},  // case-sensitive
        {"Mailto:ab", false},
        {"ftp://ab", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" https://ab", false},
        {"https://\xff\xfe", false},  // not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pattern.value().matches(c.text), c.opens) << c.text;
    }
}

TEST(OpenPattern, ReportsAPatternThatDoesNotCompile) {
    const auto pattern = OpenPattern::compile("^((mailto:\\w+)");
    ASSERT_FALSE(pattern);
    EXPECT_NE(pattern.failure().description.find("offset"), std::string::npos);
}

}  // namespace
}  // namespace qorvi::app

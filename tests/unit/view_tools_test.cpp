#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_access_settings.hpp"
#include "web/desktop_address.hpp"
#include "web/find_count.hpp"
#include "web/script_dialog_title.hpp"
#include "web/user_languages.hpp"
#include "web/view_commands.hpp"

namespace qorvi::web {
namespace {

TEST(ViewCommand, TheRuntimesKeysAndNoOthers) {
    using enum ViewCommand;
    struct Mods {
        bool control = false, shift = false, alt = false, other = false;
    };
    const Mods none{}, ctrl{.control = true}, shift{.shift = true}, alt{.alt = true},
        ctrl_shift{.control = true, .shift = true}, ctrl_alt{.control = true, .alt = true},
        super_key{.other = true}, alt_shift{.shift = true, .alt = true};
    const struct {
        Key key;
        Mods mods;
        std::optional<ViewCommand> expected;
    } cases[] = {
        {Key::F5, none, Reload},
        {Key::R, ctrl, Reload},
        {Key::R, ctrl_shift, HardReload},
        {Key::F5, ctrl, HardReload},
        {Key::F5, shift, HardReload},
        {Key::F5, ctrl_shift, HardReload},
        {Key::F5, alt, std::nullopt},
        {Key::R, none, std::nullopt},  // typing an r
        {Key::R, ctrl_alt, std::nullopt},
        {Key::Plus, ctrl, ZoomIn},
        {Key::Plus, ctrl_shift, ZoomIn},  // where + needs Shift
        {Key::Equal, ctrl, ZoomIn},
        {Key::Minus, ctrl, ZoomOut},
        {Key::Minus, ctrl_shift, ZoomOut},
        {Key::Zero, ctrl, ZoomReset},
        {Key::Zero, ctrl_alt, std::nullopt},
        {Key::Plus, none, std::nullopt},
        {Key::F, ctrl, Find},
        {Key::F, ctrl_shift, std::nullopt},
        {Key::F, none, std::nullopt},
        {Key::F3, none, FindNext},
        {Key::F3, shift, FindPrevious},
        {Key::F3, ctrl, std::nullopt},
        {Key::G, ctrl, FindNext},
        {Key::G, ctrl_shift, FindPrevious},
        {Key::G, alt, std::nullopt},
        {Key::P, ctrl, Print},
        {Key::P, ctrl_shift, std::nullopt},
        {Key::Left, alt, Back},
        {Key::Right, alt, Forward},
        {Key::Left, none, std::nullopt},  // the caret's key in a field
        {Key::Left, ctrl, std::nullopt},  // a word back in a field
        {Key::Left, alt_shift, std::nullopt},
        {Key::Back, none, Back},
        {Key::Forward, none, Forward},
        {Key::Back, ctrl, std::nullopt},
        {Key::F5, super_key, std::nullopt},  // the desktop's own keys
        {Key::Back, super_key, std::nullopt},
        {Key::Other, ctrl, std::nullopt},
    };
    for (const auto& c : cases) {
        const KeyPress press{.key = c.key,
                             .control = c.mods.control,
                             .shift = c.mods.shift,
                             .alt = c.mods.alt,
                             .other_modifier = c.mods.other};
        EXPECT_EQ(view_command(press), c.expected)
            << "key " << static_cast<int>(c.key) << " ctrl " << c.mods.control << " shift "
            << c.mods.shift << " alt " << c.mods.alt;
    }
}

TEST(ViewCommand, TheMousesSideButtonsStepThroughTheHistory) {
    EXPECT_EQ(view_command_for_button(8), ViewCommand::Back);
    EXPECT_EQ(view_command_for_button(9), ViewCommand::Forward);
    for (const unsigned other : {1U, 2U, 3U, 4U, 5U, 6U, 7U, 10U}) {
        EXPECT_EQ(view_command_for_button(other), std::nullopt) << other;
    }
}

TEST(FindCount, CountsFromTheMatchTheSearchSelectedRoundTheTotal) {
    // Each step: what happened, then the label the bar shows.
    enum Step { Found3, Found1, FoundMany, None, Next, Previous, Clear };
    const struct {
        std::vector<Step> steps;
        const char* label;
    } cases[] = {
        {{}, ""},
        {{Found3}, "第 1 个，共 3 个"},
        {{Found3, Next}, "第 2 个，共 3 个"},
        {{Found3, Next, Next, Next}, "第 1 个，共 3 个"},  // round to the first
        {{Found3, Previous}, "第 3 个，共 3 个"},
        {{Found3, Next, Previous, Previous}, "第 3 个，共 3 个"},
        {{Found3, Next, Found3}, "第 1 个，共 3 个"},  // a changed text starts anew
        {{Found1, Next, Previous}, "第 1 个，共 1 个"},
        {{Found3, None}, "无结果"},
        {{None, Next}, "无结果"},  // nothing to step through
        {{Found3, Clear}, ""},
        {{Found3, Clear, Next}, ""},
        {{FoundMany}, "第 1 个，共 1000+ 个"},
        {{FoundMany, Previous}, "第 1 个，共 1000+ 个"},  // the way round is not known
        {{FoundMany, Next, Next}, "第 3 个，共 1000+ 个"},
    };
    for (const auto& c : cases) {
        FindCount count;
        for (const Step step : c.steps) {
            switch (step) {
                case Found3:
                    count.found(3);
                    break;
                case Found1:
                    count.found(1);
                    break;
                case FoundMany:
                    count.found(4294967295U);  // the engine's word for "more than asked for"
                    break;
                case None:
                    count.none();
                    break;
                case Next:
                    count.step(true);
                    break;
                case Previous:
                    count.step(false);
                    break;
                case Clear:
                    count.clear();
                    break;
            }
        }
        EXPECT_EQ(count.label(), c.label) << "after " << c.steps.size() << " steps";
    }
    FindCount zero;
    zero.found(0);
    EXPECT_EQ(zero.label(), "无结果");
}

TEST(UserLanguages, EachOnceInOrderWithoutEncodingOrTheCLocale) {
    const std::vector<std::string_view> names{
        "de_AT.UTF-8@euro", "de_AT.UTF-8", "de_AT", "de", "en_US", "C.UTF-8", "C", "POSIX", ""};
    EXPECT_EQ(preferred_languages(names), (std::vector<std::string>{"de-AT", "de", "en-US"}));
    EXPECT_EQ(spelling_languages(names), (std::vector<std::string>{"de_AT", "de", "en_US"}));
    EXPECT_TRUE(spelling_languages({"C.UTF-8", "C"}).empty());
    EXPECT_EQ(preferred_languages({"zh_CN.UTF-8", "zh_CN", "zh", "en_US"}),
              (std::vector<std::string>{"zh-CN", "zh", "en-US"}));
    // Every Chinese or Japanese word would be marked by the other languages' dictionaries.
    for (const auto& names :
         {std::vector<std::string_view>{"zh_CN.UTF-8", "zh_CN", "zh"},
          std::vector<std::string_view>{"en_US", "zh_TW"}, std::vector<std::string_view>{"ja_JP"},
          std::vector<std::string_view>{"de_DE", "zh"}}) {
        EXPECT_TRUE(spelling_languages(names).empty()) << names.back();
    }
    EXPECT_EQ(spelling_languages({"ko_KR", "en_US"}),
              (std::vector<std::string>{"ko_KR", "en_US"}));  // Korean has a word list
}

TEST(ScriptDialogTitle, TheSitesHostNeverThePagesAddress) {
    const auto origin = parse_address("qorvi://localhost");
    ASSERT_TRUE(origin);
    const std::string product = "Qorvi音乐社区";
    const struct {
        const char* view;
        const char* community;
        const char* expected;
    } cases[] = {
        // The main window: its page asks for none, its frame shows the community site.
        {"qorvi://localhost/", "https://music.example.com", "music.example.com"},
        {"qorvi://localhost/index.html", "http://127.0.0.1:47831", "127.0.0.1:47831"},
        {"qorvi://localhost/", "https://music.example.com:443/", "music.example.com"},
        {"qorvi://localhost/", "https://music.example.com:8443", "music.example.com:8443"},
        {"qorvi://localhost/", "", "Qorvi音乐社区"},  // a build without a site
        // A popup: its own document asks.
        {"https://login.example.org/sign-in?x=1", "https://music.example.com", "login.example.org"},
        {"http://[::1]:8080/", "https://music.example.com", "[::1]:8080"},
        {"about:blank", "https://music.example.com", "Qorvi音乐社区"},
        {"", "https://music.example.com", "Qorvi音乐社区"},
        {"qorvi://other/", "https://music.example.com", "Qorvi音乐社区"},  // not the page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script_dialog_title(c.view, *origin, c.community, product), c.expected)
            << c.view << " with " << c.community;
    }
}

TEST(DesktopOnlyAddress, MailAndPhoneAddressesTheOpenPatternAllows) {
    const auto pattern = app::OpenPattern::compile(app::open_pattern_text);
    ASSERT_TRUE(pattern);
    const struct {
        const char* address;
        bool expected;
    } cases[] = {
        {"mailto:someone@example.com", true},
        {"mailto:someone@example.com?subject=hi", true},
        {"tel:0123456789", true},
        {"https://music.example.com/", false},  // decided on its response
        {"http://127.0.0.1:47831/", false},
        {"HTTPS://music.example.com/", false},
        {"mailto:", false},     // the pattern wants a name
        {"tel:+49123", false},  // nor does it take a leading +
        {"sms:0123456789", false},
        {"javascript:alert(1)", false},
        {"qorvi://localhost/", false},
        {"about:blank", false},
        {"", false},
        {":mailto", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop_only_address(c.address, pattern.value()), c.expected) << c.address;
    }
}

}  // namespace
}  // namespace qorvi::web

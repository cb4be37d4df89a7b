/*
 * Pins the values compiled into the program: its version and identity, the main window, the
 * package, bundle, build and tray sections, and what the page may use. The tests read them through
 * make_identity and compiled_app_settings, so a deliberate change of a setting has to be repeated
 * here. The product name is expected in the identity, the window title, the package and the tray,
 * and the identifier in both identity and bundle, so those copies must change together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_settings.hpp"
#include "app/identity.hpp"

namespace qorvi::app {
namespace {

// A single 0 is a valid part, but a leading zero as in "01.0.0" is not, nor are signs, spaces,
// suffixes or empty parts. The last text has a part too large for 32 bits, which must be refused
// instead of wrapping to a smaller number.
TEST(Version, ParsesOnlyThreeDecimalNumbers) {
    const auto v = parse_version("1.0.0");
    ASSERT_TRUE(v);
    EXPECT_EQ(v.value(), (Version{1, 0, 0}));
    EXPECT_EQ(parse_version("10.20.3").value(), (Version{10, 20, 3}));

    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "1.0.0-beta", "1.0.0 ", " 1.0.0",
                            "1..0", "01.0.0", "1.-1.0", "1.+1.0", "a.b.c", "99999999999.0.0"}) {
        EXPECT_FALSE(parse_version(bad)) << '"' << bad << '"';
    }
}

TEST(Identity, HoldsTheCompiledInValues) {
    const AppIdentity id = make_identity(parse_version(compiled::version_text).value());
    EXPECT_EQ(id.product_name, "Qorvi音乐社区");
    // Five ASCII letters take one byte each and four Chinese characters three each, 17 in all,
    // where a count of characters would give 9.
    EXPECT_EQ(id.product_name.size(), 5U + 4U * 3U);  // UTF-8 bytes, not characters
    EXPECT_EQ(id.version, (Version{1, 0, 0}));
    EXPECT_EQ(id.identifier, "com.halvenro.pc");
    EXPECT_EQ(id.description, id.product_name);
    EXPECT_FALSE(id.author.empty());
}

TEST(Settings, MainWindowIsTheOnlyWindowAndHasItsValues) {
    const AppSettings s = compiled_app_settings();
    // Stops the test here if the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(s.windows.size(), 1U);
    const WindowSettings& w = s.windows.front();
    EXPECT_EQ(w.label, "halvenro");
    EXPECT_EQ(w.page, "index.html");
    EXPECT_EQ(w.title, "Qorvi音乐社区");
    EXPECT_EQ(w.initial_size, (LogicalSize{1520, 780}));
    EXPECT_EQ(w.min_size.effective(), (LogicalSize{1102, 638}));
    EXPECT_FALSE(w.max_size.effective());
    EXPECT_FALSE(w.position.x || w.position.y);
    EXPECT_TRUE(w.center && w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_TRUE(w.visible && w.focused && w.transparent && w.file_drop);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.decorations || w.always_on_top ||
                 w.content_protected || w.skip_taskbar);
    EXPECT_EQ(w.theme, Theme::Dark);
    EXPECT_FALSE(w.user_agent || w.extra_browser_arguments);
}

// A limit with only a width or only a height counts as no limit at all: 1000 wide with no height
// yields nothing, not a limit on width alone.
TEST(Settings, LimitNeedsBothDimensions) {
    EXPECT_FALSE((OptionalExtent{1000.0, std::nullopt}.effective()));
    EXPECT_FALSE((OptionalExtent{std::nullopt, 500.0}.effective()));
}

TEST(Settings, PackageBundleBuildAndTraySections) {
    const AppSettings s = compiled_app_settings();
    EXPECT_EQ(s.package.product_name, "Qorvi音乐社区");
    EXPECT_EQ(s.package.version, "1.0.0");
    EXPECT_EQ(s.bundle.identifier, "com.halvenro.pc");
    EXPECT_EQ(s.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.icns",
                                                        "icons/icon.ico"}));
    EXPECT_EQ(s.build.dist_dir, "../dist");
    EXPECT_EQ(s.build.dev_url, "http://localhost:1420/");
    EXPECT_EQ(s.tray.icon_path, "icons/icon.png");
    EXPECT_EQ(s.tray.title, "Qorvi音乐社区");
    EXPECT_TRUE(s.tray.icon_as_template);
    EXPECT_TRUE(s.tray.menu_on_left_click);
}

TEST(Settings, PageAccessEnablesTheThirteenGroupsWithEmptyScopes) {
    const PageAccessSettings p = compiled_app_settings().page_access;
    const std::vector<std::string_view> names = {
        "App",   "Process", "Fs",           "Os",   "Path",           "Window",   "Shell",
        "Event", "Dialog",  "Notification", "Http", "GlobalShortcut", "Clipboard"};
    // Thirteen different names, each found enabled below, fill a list of thirteen, so no further
    // group can be enabled unnoticed.
    ASSERT_EQ(p.enabled_groups.size(), names.size());
    for (const auto name : names) {
        const auto group = operation_group_from_name(name);
        ASSERT_TRUE(group) << name;
        EXPECT_TRUE(p.group_enabled(*group)) << name;
        EXPECT_EQ(operation_group_name(*group), name);
    }
    for (const char* other : {"window", "WINDOW", "Window ", "", "Updater", "Cli"}) {
        EXPECT_FALSE(operation_group_from_name(other)) << other;
    }
    EXPECT_TRUE(p.fs_scope.allow.empty() && p.fs_scope.deny.empty());
    EXPECT_TRUE(p.asset_protocol_scope.allow.empty());
    EXPECT_TRUE(p.http_scope.empty() && p.shell_scope.empty() && p.remote_access.empty());
    // After the prefix, \w+ takes at least one word character and .+ needs one more. For
    // "mailto:ab", \w+ first takes "ab" and then gives back the "b" so that .+ can match;
    // "mailto:a" has nothing to give back and fails.
    EXPECT_EQ(p.open_pattern, R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    EXPECT_EQ(p.open_pattern.size(), 42U);
    EXPECT_FALSE(p.content_security_policy || p.dev_content_security_policy);
    EXPECT_FALSE(p.freeze_prototype || p.with_global_api);
    EXPECT_EQ(p.request_path, RequestPath::Direct);
}

}  // namespace
}  // namespace qorvi::app

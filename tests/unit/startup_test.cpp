#include "startup.hpp"

#include <gtest/gtest.h>

#include "app/embedded_images.hpp"

namespace qorvi {
namespace {

TEST(Startup, HandsTheAssembledContextToTheRunOperation) {
    std::optional<ShellBuilder> builder;
    std::optional<StartupContext> context;
    std::string err;
    const int status = start(
        [&](ShellBuilder b, StartupContext c) {
            builder = std::move(b);
            context = std::move(c);
            return Failure{"no display"};
        },
        [&](std::string_view text) { err += text; });

    EXPECT_EQ(status, startup_failed_status);
    EXPECT_EQ(err, "failed to run app: no display\n");
    ASSERT_TRUE(builder && context);

    EXPECT_EQ(builder->tray_handlers.size(), 1U);
    ASSERT_TRUE(builder->tray);
    EXPECT_EQ(builder->tray->menu.entries.size(), 3U);

    EXPECT_EQ(context->identity.version, (app::Version{1, 0, 0}));
    EXPECT_EQ(context->identity.identifier, "com.halvenro.pc");
    EXPECT_EQ(context->settings.windows.at(0).label, "halvenro");
    // The images themselves, each in its place: the two differ in size, so a swap shows.
    const app::RgbaImage window_icon = app::window_icon_image();
    const app::RgbaImage tray_icon = app::tray_icon_image();
    EXPECT_EQ(context->window_icon.width, window_icon.width);
    EXPECT_TRUE(context->window_icon.pixels == window_icon.pixels);
    EXPECT_EQ(context->tray_icon.width, tray_icon.width);
    EXPECT_TRUE(context->tray_icon.pixels == tray_icon.pixels);
    ASSERT_TRUE(context->assets);
    EXPECT_TRUE(context->assets->lookup("/index.html"));
    EXPECT_TRUE(context->open_pattern.matches("https://ab"));
    // The community site the build was given travels with the rest.
    EXPECT_EQ(context->community_url, app::community_url_text);
}

TEST(Startup, CompiledInTextThatDoesNotParseStopsBeforeRunning) {
    const struct {
        CompiledTexts texts;
        const char* mentions;
    } cases[] = {
        {{.version = "1.0"}, "version"},
        {{.open_pattern = "^((mailto:\\w+)"}, "open pattern"},
        {{.dev_url = "localhost:1420"}, "development-server address"},
        {{.community_url = "music.halvenro.com"}, "community site address"},
        {{.community_url = "ftp://music.halvenro.com"}, "community site address"},
    };
    for (const auto& c : cases) {
        bool ran = false;
        std::string err;
        const int status = start(
            [&](ShellBuilder, StartupContext) {
                ran = true;
                return Failure{"unreachable"};
            },
            [&](std::string_view text) { err += text; }, c.texts);
        EXPECT_FALSE(ran) << c.mentions;
        EXPECT_EQ(status, fatal_error_status);
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_EQ(err.find("failed to run app"), std::string::npos);
    }
}

}  // namespace
}  // namespace qorvi

#include "startup.hpp"

#include "app/open_pattern.hpp"
#include "common/address.hpp"
#include "tray/tray_handler.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi {
namespace {

int fatal(const ErrorText& err, const std::string& description) {
    err("fatal error: " + description + "\n");
    return fatal_error_status;
}

}  // namespace

std::string failure_line(const Failure& failure) {
    return "failed to run app: " + failure.description;
}

int start(const RunOperation& run, const ErrorText& err, const CompiledTexts& texts) {
    ShellBuilder builder;
    builder.tray = tray::make_tray_description();
    builder.tray_handlers.emplace_back(&tray::handle_tray_event);

    app::AppSettings settings = app::compiled_app_settings();
    const auto dev_url = parse_address(texts.dev_url);
    if (!dev_url || dev_url->scheme != "http") {
        return fatal(err, "development-server address \"" + std::string(texts.dev_url) +
                              "\" is not an http address");
    }
    settings.build.dev_url = std::string(texts.dev_url);
    const auto community = parse_address(texts.community_url);
    if (!texts.community_url.empty() &&
        (!community || (community->scheme != "https" && community->scheme != "http"))) {
        return fatal(err, "community site address \"" + std::string(texts.community_url) +
                              "\" is not an http(s) address");
    }

    auto assets = std::make_shared<const store::AssetTable>(store::embedded_page_assets());
    app::RgbaImage window_icon = app::window_icon_image();
    app::RgbaImage tray_icon = app::tray_icon_image();
    if (tray_icon.pixels.empty()) {
        return fatal(err, "the embedded tray icon image is corrupt");
    }

    auto version = app::parse_version(texts.version);
    if (!version) {
        return fatal(err, version.failure().description);
    }
    settings.package.version = std::string(texts.version);

    auto pattern = app::OpenPattern::compile(texts.open_pattern);
    if (!pattern) {
        return fatal(err, pattern.failure().description);
    }
    settings.page_access.open_pattern = std::string(texts.open_pattern);

    StartupContext context{
        .settings = std::move(settings),
        .assets = std::move(assets),
        .window_icon = std::move(window_icon),
        .tray_icon = std::move(tray_icon),
        .identity = app::make_identity(version.value()),
        .open_pattern = std::move(pattern).value(),
        .community_url = std::string(texts.community_url),
    };
    const Failure failure = run(std::move(builder), std::move(context));
    err(failure_line(failure) + "\n");
    return startup_failed_status;
}

}  // namespace qorvi

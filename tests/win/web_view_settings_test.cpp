// Window settings that only some builds set, applied to the web view: the program's Windows layer
// in process, with the stand-in runtime as its engine, under Wine on a private display. The
// compiled settings name no user agent, so the test gives the window one.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "compiled_start.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/web_view.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

constexpr const char* agent = "QorviTest/1.0 (a user agent of the window's own)";

// The Wine name of a host path.
std::wstring windows_path(const std::string& host) {
    std::wstring out = L"Z:" + to_wide(host);
    for (auto& c : out) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return out;
}

std::vector<nlohmann::json> calls(const std::string& log, const std::string& method) {
    std::vector<nlohmann::json> out;
    std::ifstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.contains("call")) {
            const auto name = parsed["call"].get<std::string>();
            if (name.size() > method.size() && name.compare(name.size() - method.size() - 1,
                                                            std::string::npos, "." + method) == 0) {
                out.push_back(parsed);
            }
        }
    }
    return out;
}

TEST(WebViewSettings, TheWindowsUserAgentReachesTheWebViewBeforeItsFirstPage) {
    const std::string log = std::string(QORVI_TEST_WORK) + "/user-agent-calls.jsonl";
    std::remove(log.c_str());
    ASSERT_TRUE(SetEnvironmentVariableW(L"QORVI_STANDIN_LOG", windows_path(log).c_str()));
    auto [builder, context] = test_support::compiled_start().value();
    ASSERT_TRUE(start_process(context.identity.identifier));
    for (auto& window : context.settings.windows) {
        window.user_agent = agent;
    }
    Win32Shell shell(std::move(builder), std::move(context));
    ASSERT_TRUE(shell.start());
    ASSERT_TRUE(shell.create_windows());
    const WebRuntime runtime{L"120.0.2210.91", windows_path(QORVI_STANDIN_FOLDER),
                             RuntimeKind::Installed};
    const auto attached = attach_web_views(shell, runtime);
    ASSERT_TRUE(attached) << attached.failure().description;

    const auto given = calls(log, "put_UserAgent");
    ASSERT_EQ(given.size(), 1U);
    EXPECT_EQ(given[0]["args"], nlohmann::json::array({agent}));
    const auto navigated = calls(log, "Navigate");
    ASSERT_FALSE(navigated.empty());
    EXPECT_LT(given[0]["n"].get<int>(), navigated[0]["n"].get<int>());

    shell.window(app::main_window_label)->close();
    EXPECT_EQ(shell.run_loop(), 0);
}

}  // namespace
}  // namespace qorvi::win32

#include "download/download_outcome.hpp"

#include <charconv>
#include <utility>

#include "common/text.hpp"

namespace qorvi::download {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> announced_size(std::optional<std::string_view> content_length,
                                            std::optional<std::string_view> content_encoding) {
    if (content_encoding && !trim_blanks(*content_encoding).empty() &&
        !equals_ignoring_case(trim_blanks(*content_encoding), "identity")) {
        return std::nullopt;
    }
    if (!content_length) {
        return std::nullopt;
    }
    const std::string_view digits = trim_blanks(*content_length);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return size;
}

bool is_complete(std::uint64_t received, std::optional<std::uint64_t> announced) {
    return !announced || received == *announced;
}

DownloadNotice saved_notice(std::string_view file_name, bool risky) {
    std::string body(file_name);
    if (risky) {
        body += "\n";
        body += risky_warning;
    }
    // The folder, never the file: opening a risky file is the user's own act in the folder.
    return {"下载完成", std::move(body), true};
}

DownloadNotice failed_notice(std::string_view file_name) {
    return {"下载失败", std::string(file_name) + " 未能下载完整，未保存。", false};
}

DownloadNotice blocked_notice(std::string_view file_name, unsigned held_back) {
    std::string body = std::string(file_name) + " 不是由您的点击开始的，未保存。";
    if (held_back > 0) {
        body += "\n另有 " + std::to_string(held_back) + " 个来自该网站的自动下载也已阻止。";
    }
    return {std::string(blocked_summary), std::move(body), false};
}

}  // namespace qorvi::download

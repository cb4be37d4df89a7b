#include "web/user_languages.hpp"

#include <algorithm>

namespace qorvi::web {
namespace {

std::vector<std::string> languages(const std::vector<std::string_view>& locale_names,
                                   char separator) {
    std::vector<std::string> out;
    for (const std::string_view name : locale_names) {
        std::string tag(name.substr(0, name.find_first_of(".@")));
        if (tag.empty() || tag == "C" || tag == "POSIX") {
            continue;
        }
        std::replace(tag.begin(), tag.end(), '_', separator);
        if (std::find(out.begin(), out.end(), tag) == out.end()) {
            out.push_back(std::move(tag));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> preferred_languages(const std::vector<std::string_view>& locale_names) {
    return languages(locale_names, '-');
}

std::vector<std::string> spelling_languages(const std::vector<std::string_view>& locale_names) {
    auto out = languages(locale_names, '_');
    const bool unchecked = std::any_of(out.begin(), out.end(), [](const std::string& tag) {
        const std::string_view language = std::string_view(tag).substr(0, tag.find('_'));
        return language == "zh" || language == "ja";
    });
    if (unchecked) {
        out.clear();
    }
    return out;
}

}  // namespace qorvi::web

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
    return languages(locale_names, '_');
}

}  // namespace qorvi::web

#include "app/identity.hpp"

#include <charconv>
#include <limits>

namespace qorvi::app {
namespace {

// One decimal number without sign, leading "+" or spaces; leading zeros are refused as in
// semantic versions ("01" is not a version component).
bool take_number(std::string_view& text, unsigned& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first == last || *first < '0' || *first > '9') {
        return false;
    }
    const auto [end, error] = std::from_chars(first, last, out);
    if (error != std::errc{} || (*first == '0' && end - first > 1)) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - first));
    return true;
}

}  // namespace

Outcome<Version> parse_version(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    Version v;
    std::string_view rest = text;
    for (unsigned* part : {&v.major, &v.minor, &v.patch}) {
        if (part != &v.major) {
            if (!rest.starts_with('.')) {
                return Failure{"version " + quoted + " is not major.minor.patch"};
            }
            rest.remove_prefix(1);
        }
        if (!take_number(rest, *part)) {
            return Failure{"version " + quoted + " is not major.minor.patch"};
        }
    }
    if (!rest.empty()) {
        return Failure{"version " + quoted + " has text after major.minor.patch"};
    }
    return v;
}

AppIdentity make_identity(Version version) {
    return AppIdentity{
        .product_name = std::string(compiled::product_name),
        .version = version,
        .identifier = std::string(compiled::identifier),
        .author = std::string(compiled::author),
        .description = std::string(compiled::product_name),
    };
}

}  // namespace qorvi::app

#pragma once

#include <string>
#include <string_view>

#include "common/outcome.hpp"

namespace qorvi::app {

struct Version {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

// Three decimal numbers joined by dots, nothing before or after.
Outcome<Version> parse_version(std::string_view text);

struct AppIdentity {
    std::string product_name;
    Version version;
    std::string identifier;
    std::string author;
    std::string description;
};

namespace compiled {
inline constexpr std::string_view product_name = "Qorvi音乐社区";
inline constexpr std::string_view version_text = "1.0.0";
inline constexpr std::string_view identifier = "com.halvenro.pc";
inline constexpr std::string_view author = "halvenro.com";
}  // namespace compiled

AppIdentity make_identity(Version version);

}  // namespace qorvi::app

#pragma once

#include <memory>
#include <string_view>

#include "common/outcome.hpp"

struct pcre2_real_code_8;

namespace qorvi::app {

// The pattern an address must match before the desktop's default handler may open it.
// Compiled once with Unicode-aware classes, so "\w" takes letters of every script.
class OpenPattern {
public:
    static Outcome<OpenPattern> compile(std::string_view pattern);

    // False also for text that is not valid UTF-8.
    [[nodiscard]] bool matches(std::string_view text) const;

private:
    struct Free {
        void operator()(pcre2_real_code_8* code) const;
    };
    explicit OpenPattern(std::shared_ptr<pcre2_real_code_8> code) : code_(std::move(code)) {}
    // Shared: a compiled pattern is read-only once made, so copies may use it from any thread.
    std::shared_ptr<pcre2_real_code_8> code_;
};

}  // namespace qorvi::app

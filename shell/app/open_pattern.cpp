#define PCRE2_CODE_UNIT_WIDTH \
    8  // NOLINT(cppcoreguidelines-macro-usage): the library selects its API by it
#include "app/open_pattern.hpp"

#include <pcre2.h>

#include <array>
#include <string>

namespace qorvi::app {

void OpenPattern::Free::operator()(pcre2_real_code_8* code) const {
    pcre2_code_free(code);
}

Outcome<OpenPattern> OpenPattern::compile(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (code == nullptr) {
        std::array<PCRE2_UCHAR, 256> message{};
        pcre2_get_error_message(error, message.data(), message.size());
        return Failure{"open pattern does not compile at offset " + std::to_string(offset) + ": " +
                       reinterpret_cast<const char*>(message.data())};
    }
    return OpenPattern(std::shared_ptr<pcre2_code>(code, Free{}));
}

bool OpenPattern::matches(std::string_view text) const {
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
    if (!data) {
        return false;
    }
    const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, data.get(), nullptr);
    return rc >= 0;
}

}  // namespace qorvi::app

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorvi::web {

// The user's languages, most wanted first, from the locale names the environment gives in that
// order ("de_AT.UTF-8", "de_AT", "de", "C"): each once, without encoding and modifier, the C and
// POSIX locales left out.

// As web documents are told them: "de-AT", "de".
std::vector<std::string> preferred_languages(const std::vector<std::string_view>& locale_names);
// As the spell checker's dictionaries are named: "de_AT", "de". None when Chinese or Japanese is
// among them: the spell checker has no word lists for either, and the dictionaries of the user's
// other languages would mark every word of theirs as misspelled.
std::vector<std::string> spelling_languages(const std::vector<std::string_view>& locale_names);

}  // namespace qorvi::web

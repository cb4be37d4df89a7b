#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/app_settings.hpp"
#include "app/community_site.hpp"
#include "app/identity.hpp"
#include "startup_context.hpp"

namespace qorvi {

// Texts compiled into the program that start-up must parse before anything runs.
struct CompiledTexts {
    std::string_view version = app::compiled::version_text;
    std::string_view open_pattern = app::open_pattern_text;
    std::string_view dev_url = app::dev_url_text;
    std::string_view community_url = app::community_url_text;
};

using RunOperation = std::function<Failure(ShellBuilder, StartupContext)>;
// Where start-up writes its failure messages: the standard error stream in the program. Not an
// output stream: the stream machinery alone would be a third of the Windows executable.
using ErrorText = std::function<void(std::string_view)>;

inline constexpr int startup_failed_status = 1;

// The line that reports a run operation's failure, without its line end.
std::string failure_line(const Failure& failure);
inline constexpr int fatal_error_status = 70;

// Assembles everything the shell needs and hands it to `run`. Returns the exit status when run
// comes back: non-zero with "failed to run app: ..." to `err` when it failed. A compiled-in text
// that does not parse stops before `run` is called.
int start(const RunOperation& run, const ErrorText& err, const CompiledTexts& texts = {});

}  // namespace qorvi

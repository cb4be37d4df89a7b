#include <cstdio>

#include "runtime/window_shell.hpp"
#include "startup.hpp"

// Arguments are ignored: every setting is compiled in.
int main() {
    return qorvi::start(&qorvi::runtime::run, [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

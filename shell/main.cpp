#include <cstdio>

#include "startup.hpp"
#include "startup_context.hpp"

// Arguments are ignored: every setting is compiled in.
int main() {
    return qorvi::start(&qorvi::run, [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

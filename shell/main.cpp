#include <iostream>

#include "runtime/window_shell.hpp"
#include "startup.hpp"

// Arguments are ignored: every setting is compiled in.
int main() {
    return qorvi::start(&qorvi::runtime::run, std::cerr);
}

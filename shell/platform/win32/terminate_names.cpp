#include <cstddef>

// The C++ library's default terminate handler names the uncaught exception's type through the
// demangler, which alone is some 45 KB of the executable. The program is linked with
// --wrap=__cxa_demangle, so the handler calls this instead: told that the name cannot be
// demangled, it prints the type's mangled name and ends the process exactly as before (its
// message on standard error, then abort).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" char* __wrap___cxa_demangle(const char* /*mangled*/, char* /*buffer*/,
                                       std::size_t* /*length*/, int* status) {
    if (status != nullptr) {
        *status = -2;  // "not a valid name under the C++ ABI mangling rules"
    }
    return nullptr;
}

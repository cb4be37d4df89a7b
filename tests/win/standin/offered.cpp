#include "offered.hpp"

#include <windows.h>

#include <string>

namespace qorvi::standin {

bool offered(const char* interface_name) {
    static const std::string refused = [] {
        char text[1024] = {};
        const DWORD length = GetEnvironmentVariableA("QORVI_STANDIN_WITHOUT", text, sizeof(text));
        return length > 0 && length < sizeof(text) ? "," + std::string(text) + "," : std::string();
    }();
    return refused.find("," + std::string(interface_name) + ",") == std::string::npos;
}

}  // namespace qorvi::standin

#include "platform/gtk/web/engine_variable.hpp"

#include <glib.h>

namespace qorvi::gtk {

std::optional<std::string> set_for_engine(const char* name, const std::string& value) {
    if (g_getenv(name) != nullptr) {
        return std::nullopt;
    }
    g_setenv(name, value.c_str(), TRUE);
    return name;
}

}  // namespace qorvi::gtk

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/render_nodes.hpp"

namespace qorvi::web {

// How the web views of a run draw.
enum class Rendering {
    EngineDefault,  // the engine's own choice: it composites with GL
    Software,       // hardware acceleration off: no GL at all, drawn on the CPU
};

// The environment variable by which the user forces either choice: "software" or "hardware".
inline constexpr std::string_view rendering_variable = "QORVI_RENDERING";

// What the choice is made from, read once before the first web view. The environment values are
// as found, absent when unset.
struct RenderingFacts {
    std::optional<std::string> forced;                  // QORVI_RENDERING
    std::optional<std::string> always_software;         // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> loader_driver_override;  // MESA_LOADER_DRIVER_OVERRIDE
    std::vector<RenderNode> nodes;
};

struct RenderingChoice {
    Rendering rendering = Rendering::EngineDefault;
    std::string reason;  // for the record: what decided it

    bool operator==(const RenderingChoice&) const = default;
};

// Hardware acceleration only pays where a GPU does the work. Through a software GL driver the
// engine's compositing costs a second of start-up, a hundred MiB and seconds of CPU after every
// load, so without a usable GPU the views draw on the CPU directly.
RenderingChoice choose_rendering(const RenderingFacts& facts);

}  // namespace qorvi::web

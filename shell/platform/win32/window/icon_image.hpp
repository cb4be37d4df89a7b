#pragma once

#include "app/embedded_images.hpp"
#include "common/outcome.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

// An icon of the image's own size from its RGBA pixels; the system scales it where it shows it.
Outcome<UniqueIcon> icon_from(const app::RgbaImage& image);

}  // namespace qorvi::win32

#pragma once

namespace qorvi::standin {

// Whether the stand-in answers QueryInterface for a newer interface. QORVI_STANDIN_WITHOUT names
// the ones it refuses, comma-separated, so a test can play an older runtime.
bool offered(const char* interface_name);

}  // namespace qorvi::standin

#pragma once

namespace qorvi::gtk {

// The icons are copied out of the executable's read-only data at start and never read there
// again; this lets the kernel take those pages back out of the process's resident set. Reading
// them later still works: they fault in again from the file.
void release_embedded_image_pages();

}  // namespace qorvi::gtk

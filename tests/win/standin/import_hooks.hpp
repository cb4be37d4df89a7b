#pragma once

namespace qorvi::standin {

// Calls of the program's own window code that only show on a real desktop (the DWM's transparent
// frame): the program's import table entries for them are pointed at recorders that log each
// call and pass it on. Done once, when the library is loaded, so only later calls are seen.
void record_program_imports();

}  // namespace qorvi::standin

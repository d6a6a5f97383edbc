// Handing memory the program freed back to the system at once, after a large release (the
// console pane cleared), rather than whenever the allocator sees fit.
#pragma once

namespace platform {

void releaseFreedMemory();

} // namespace platform

#include "memory_release.h"

#include <windows.h>

namespace platform {

void releaseFreedMemory() {
  // Blocks of a megabyte or more are returned when freed; this joins and decommits the rest.
  ::HeapCompact(::GetProcessHeap(), 0);
}

} // namespace platform

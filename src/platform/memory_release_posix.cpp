#include "memory_release.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void releaseFreedMemory() {
#if defined(__GLIBC__)
  // glibc keeps freed blocks of its arenas for reuse; trimming returns the free pages.
  ::malloc_trim(0);
#endif
}

} // namespace platform

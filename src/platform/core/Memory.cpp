#include "Memory.h"

#include <cstdlib>  // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vm::Memory {

void UseGameAllocatorSettings() {
#if defined(__GLIBC__)
    // Left to itself, glibc raises the size that gets its own pages to the largest block
    // freed so far (up to 32 MB): the next atlases and pictures then land in a heap and stay
    // there after they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Setting that also stops the trim threshold from following it; the driver frees and
    // takes back a few hundred kilobytes at the end of the heap each frame, which must not
    // cost a system call each time.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void GiveBackFreedPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vm::Memory

/*
 * Page-granular read-write memory from VirtualAlloc; MEM_RELEASE demands size 0 and frees the
 * whole reservation.
 */
#include "platform/memory.h"

#include <windows.h>

namespace platform {

void* alloc_pages(size_t size) { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

void free_pages(void* pages, size_t)
{
    if (pages)
        VirtualFree(pages, 0, MEM_RELEASE);
}

} // namespace platform

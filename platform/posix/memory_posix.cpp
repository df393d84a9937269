/*
 * Takes zero-filled private pages straight from the kernel; free_pages needs the size that was
 * passed to alloc_pages.
 */
#include "platform/memory.h"

#include <sys/mman.h>

namespace platform {

void* alloc_pages(size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void free_pages(void* pages, size_t size)
{
    if (pages)
        munmap(pages, size);
}

} // namespace platform

// Committed read-write pages for the large fixed buffers.
#pragma once
#include <cstddef>

namespace platform {
void* alloc_pages(size_t size); // null on failure; zero-filled
void free_pages(void* pages, size_t size);
} // namespace platform

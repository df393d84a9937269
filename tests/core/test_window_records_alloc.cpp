// The swap allocates nothing: checked with a counting global allocator.
//
// The counting operator new replaces the library's in this whole test executable; it only counts
// while a test arms it and otherwise behaves like malloc and free. Under AddressSanitizer the
// replacement is left out (it would hide the sanitizer's new/delete mismatch checks from every other
// test here), so the test is skipped there.
// Once the replacements are inlined GCC sees free() on blocks from operator new: they are malloc's.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/core/window_records_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRIX_COUNTING_ALLOCATOR 0
#else
#define KESTRIX_COUNTING_ALLOCATOR 1
#endif

namespace {

std::atomic<int> g_armed{0};
std::atomic<long long> g_allocations{0};

struct CountAllocations {
    CountAllocations()
    {
        g_allocations = 0;
        g_armed = 1;
    }
    ~CountAllocations() { g_armed = 0; }
    long long count() const { return g_allocations.load(); }
};

} // namespace

#if KESTRIX_COUNTING_ALLOCATOR

namespace {

void* counted_alloc(std::size_t size)
{
    if (g_armed.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#endif

using namespace window_test;

TEST_F(FourWindows, SwapPairsAllocateNothing)
{
    if (!KESTRIX_COUNTING_ALLOCATOR)
        GTEST_SKIP() << "the counting allocator is left out under AddressSanitizer";
    {
        // The counter itself works: a heap text counts.
        CountAllocations probe;
        std::string heap = long_text("probe", 1);
        EXPECT_GE(probe.count(), 1);
    }
    long long allocations = 0;
    {
        CountAllocations counter;
        for (int frame = 0; frame < 20; ++frame)
            for (uint32_t slot = 0; slot <= 3; ++slot) {
                swap_window_state(slot);
                swap_window_state(slot);
            }
        swap_window_state(2); // a single swap too, with a window left swapped in
        allocations = counter.count();
    }
    swap_window_state(2);
    EXPECT_EQ(allocations, 0);
    expect_current_is(1);
    expect_record_is(g_window_slots[2], 3);
}

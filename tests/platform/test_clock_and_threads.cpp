// The manual clock, threads with a timed join (unload waits for workers in 50 ms steps) and the
// pause of a worker that unload ends.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/thread.h"

TEST(ManualClock, DrivesBothTicks)
{
    platform::install_manual_clock(0xFFFFFFF0ull);
    EXPECT_EQ(platform::tick_ms64(), 0xFFFFFFF0ull);
    EXPECT_EQ(platform::tick_ms32(), 0xFFFFFFF0u);
    platform::manual_clock().advance(0x20);
    EXPECT_EQ(platform::tick_ms64(), 0x100000010ull);
    EXPECT_EQ(platform::tick_ms32(), 0x10u) << "the 32-bit tick wraps";
    EXPECT_EQ(static_cast<uint32_t>(platform::tick_ms32() - 0xFFFFFFF0u), 0x20u);
    platform::remove_manual_clock();
    EXPECT_FALSE(platform::manual_clock_installed());
}

TEST(Threads, TimedJoin)
{
    static std::atomic<bool> release{false};
    release = false;
    platform::Thread* t = platform::start_thread(
        [](void*) {
            while (!release.load())
                platform::sleep_ms(1);
        },
        nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(platform::wait_thread(t, 20)) << "still running";
    release = true;
    EXPECT_TRUE(platform::wait_thread(t, platform::k_wait_forever));
    platform::close_thread(t);
    EXPECT_TRUE(platform::wait_thread(nullptr, 0));
}

TEST(Threads, ArgumentReachesTheThread)
{
    std::atomic<int> value{0};
    platform::Thread* t = platform::start_thread([](void* arg) { static_cast<std::atomic<int>*>(arg)->store(42); }, &value);
    ASSERT_TRUE(platform::wait_thread(t, platform::k_wait_forever));
    platform::close_thread(t);
    EXPECT_EQ(value.load(), 42);
}

// A worker's pause that another thread ends: a minute's sleep ends once woken, a wake before the
// sleep is not lost, and it holds until reset.
TEST(Threads, WakeupEndsASleep)
{
    static platform::Wakeup wakeup;
    static std::atomic<int> woken{-1};
    platform::reset_wakeup(wakeup);
    platform::Thread* t = platform::start_thread(
        [](void*) { woken = platform::sleep_unless_woken(wakeup, 60'000) ? 1 : 0; }, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(platform::wait_thread(t, 20)) << "asleep until woken";
    platform::wake(wakeup);
    ASSERT_TRUE(platform::wait_thread(t, 30'000)) << "the wake did not end the sleep";
    platform::close_thread(t);
    EXPECT_EQ(woken.load(), 1);

    EXPECT_TRUE(platform::sleep_unless_woken(wakeup, 60'000)) << "woken until reset";
    platform::reset_wakeup(wakeup);
    EXPECT_FALSE(platform::sleep_unless_woken(wakeup, 1));
}

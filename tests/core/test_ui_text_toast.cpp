// The toast: what show_toast records and how long each reader shows it.
#include <gtest/gtest.h>

#include "core/toast.h"
#include "core/window_records.h"
#include "platform/clock.h"

namespace {

// The manual clock starts at a fixed 1000000, so recorded times can be compared exactly. The toast
// and the active window are globals and are put back before the real clock returns.
class Toast : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::install_manual_clock(1000000);
        reset_toast();
    }
    void TearDown() override
    {
        g_active_window = 0;
        reset_toast();
        platform::remove_manual_clock();
    }
};

} // namespace

TEST_F(Toast, ShowRecordsTextTickAndTheWindowSwappedIn)
{
    // The toast stores the slot that is active when it is shown, so this must come before
    // show_toast.
    g_active_window = 2;
    show_toast("Profil übernommen");
    EXPECT_EQ(g_toast_text, "Profil übernommen");
    EXPECT_EQ(g_toast_time, 1000000u);
    EXPECT_EQ(g_toast_window, 2);

    // A new toast replaces the old one whole.
    platform::manual_clock().advance(10);
    g_active_window = 0;
    show_toast("Link kopiert");
    EXPECT_EQ(g_toast_text, "Link kopiert");
    EXPECT_EQ(g_toast_time, 1000010u);
    EXPECT_EQ(g_toast_window, 0);
}

TEST_F(Toast, MeterWindowShowsItOnlyInItsWindowOutsideCompactFor3499Ms)
{
    g_active_window = 1;
    show_toast("Liste kopiert – in Discord einfügen");
    // The readers take the time as an argument, so the limits are tested by adding to t without
    // moving the clock.
    const uint64_t t = g_toast_time;
    EXPECT_TRUE(toast_visible_in_meter_window(1, false, t));
    EXPECT_TRUE(toast_visible_in_meter_window(1, false, t + 3499));
    EXPECT_FALSE(toast_visible_in_meter_window(1, false, t + 3500));
    // At t + 10 the time limit cannot be the reason, so this and the next line isolate the window
    // rule and the compact rule.
    EXPECT_FALSE(toast_visible_in_meter_window(0, false, t + 10));
    EXPECT_FALSE(toast_visible_in_meter_window(1, true, t + 10));
}

TEST_F(Toast, OptionsShowItToAnyWindowFor3999Ms)
{
    g_active_window = 3;
    show_toast("Profil gespeichert");
    const uint64_t t = g_toast_time;
    EXPECT_TRUE(toast_visible_in_options(t + 3999));
    EXPECT_FALSE(toast_visible_in_options(t + 4000));
}

TEST_F(Toast, EmptyToastIsNeverShown)
{
    EXPECT_FALSE(toast_visible_in_options(g_toast_time));
    // This records a fresh time for slot 0, leaving the empty text as the only ground for hiding
    // it.
    show_toast("");
    EXPECT_FALSE(toast_visible_in_options(g_toast_time));
    EXPECT_FALSE(toast_visible_in_meter_window(0, false, g_toast_time));
}

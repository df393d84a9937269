// The key tables: counts, order, no duplicates, and which keys are per-window or travel in a profile.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings.h"

// The set collapses equal strings, so its size drops below 128 as soon as one key is listed twice.
// The loop below walks the array itself, not the set.
TEST(SettingsTables, CountsAndScopes)
{
    std::set<std::string> keys(std::begin(k_setting_keys), std::end(k_setting_keys));
    EXPECT_EQ(keys.size(), 128u) << "duplicate keys";
    size_t window = 0;
    for (const char* key : k_setting_keys) {
        EXPECT_TRUE(is_setting_key(key)) << key;
        // The bool adds 0 or 1, so this counts the keys with per-window scope; the remaining 128 -
        // 33 = 95 are global.
        window += is_window_setting_key(key);
    }
    EXPECT_EQ(window, 33u);
    EXPECT_EQ(128u - window, 95u);
    for (const char* key : k_window_setting_keys)
        EXPECT_TRUE(is_window_setting_key(key)) << key;
    EXPECT_FALSE(is_setting_key("used"));
    EXPECT_FALSE(is_setting_key("W"));
    EXPECT_FALSE(is_setting_key("Theme")) << "keys are case-sensitive";
    EXPECT_FALSE(is_setting_key(""));
}

TEST(SettingsTables, WindowKeysInFileOrder)
{
    // The compiler joins the two literals, so the blank after "mini" is needed to keep it apart
    // from "orient".
    const std::string expected =
        "visible locked clickthru opacity x y w h tab metric scope bmode wmode bhide top grp who hl bcol mini "
        "orient sort frame dk au ce bamps bgo bcw bord bbg bfg bbar";
    std::string got;
    for (const char* key : k_window_setting_keys) {
        if (!got.empty())
            got += ' ';
        got += key;
    }
    EXPECT_EQ(got, expected);
}

TEST(SettingsTables, ProfileKeysAreAppearanceThenWindow)
{
    std::set<std::string> seen;
    for (const char* key : k_profile_setting_keys) {
        EXPECT_TRUE(is_setting_key(key)) << key;
        // insert reports false in second when the key is already in the set, which is how a repeat
        // shows.
        EXPECT_TRUE(seen.insert(key).second) << "twice: " << key;
    }
    EXPECT_STREQ(k_profile_setting_keys[0], "theme");
    // Indices 69 and 70 pin the border between the two parts, and 97 is the last of 98 keys.
    EXPECT_STREQ(k_profile_setting_keys[69], "docks");
    EXPECT_STREQ(k_profile_setting_keys[70], "tab");
    EXPECT_STREQ(k_profile_setting_keys[97], "bbar");
    // The 70 appearance keys are global except `opacity`; the 28 window keys are every per-window key
    // but the four that never travel and `ce`.
    for (size_t i = 0; i < 70; ++i)
        EXPECT_EQ(is_window_setting_key(k_profile_setting_keys[i]), std::string(k_profile_setting_keys[i]) == "opacity")
            << k_profile_setting_keys[i];
    std::set<std::string> window_part(k_profile_setting_keys + 70, k_profile_setting_keys + 98);
    std::set<std::string> expected(std::begin(k_window_setting_keys), std::end(k_window_setting_keys));
    // Taking these five from the 33 window keys leaves 28, the size of the slice 70 to 97. Both
    // sides are sets, so order is not compared here.
    for (const char* never : {"visible", "locked", "clickthru", "opacity", "ce"})
        expected.erase(never);
    EXPECT_EQ(window_part, expected);
}

// The definition record the loader asks for first, and the version marker.
#include <gtest/gtest.h>

#include <cstring>

#include "addon/addon.h"

// signature is cast to uint32_t so the comparison is unsigned on both sides. The load and unload
// entries are compared by function address, so a wrapper around addon_load would fail here.
TEST(AddonDefinition, HoldsTheLoaderValues)
{
    const AddonDefinition* def = get_addon_definition();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(def->signature), 0xF4E5A217u);
    EXPECT_EQ(def->api_version, 6);
    EXPECT_STREQ(def->name, "QEL Kestrix");
    EXPECT_EQ(def->version.major, 2);
    EXPECT_EQ(def->version.minor, 29);
    EXPECT_EQ(def->version.build, 0);
    EXPECT_EQ(def->version.revision, 0);
    EXPECT_STREQ(def->author, "Valdrenn");
    EXPECT_NE(std::strstr(def->description, "Alt+Shift+D"), nullptr);
    EXPECT_NE(std::strstr(def->description, "127.0.0.1"), nullptr);
    EXPECT_EQ(def->load, &addon_load);
    EXPECT_EQ(def->unload, &addon_unload);
    EXPECT_EQ(def->flags, 0u);
    EXPECT_EQ(def->update_provider, 3u);
    EXPECT_NE(def->update_address, nullptr);
}

// The offsets assume a 64-bit build with 8-byte pointers. Version takes bytes 16 to 23, and author
// at 24 with load at 40 leaves room for two pointers.
TEST(AddonDefinition, LayoutMatchesTheLoader)
{
    EXPECT_EQ(offsetof(AddonDefinition, name), 8u);
    EXPECT_EQ(offsetof(AddonDefinition, version), 16u);
    EXPECT_EQ(offsetof(AddonDefinition, author), 24u);
    EXPECT_EQ(offsetof(AddonDefinition, load), 40u);
    EXPECT_EQ(offsetof(AddonDefinition, unload), 48u);
    EXPECT_EQ(offsetof(AddonDefinition, flags), 56u);
    EXPECT_EQ(offsetof(AddonDefinition, update_provider), 60u);
    EXPECT_EQ(offsetof(AddonDefinition, update_address), 64u);
}

// The marker repeats major 2 and minor 29 as text, so a version change has to touch both the
// record and this string.
TEST(AddonDefinition, VersionMarker) { EXPECT_STREQ(k_version_marker, "QEL-KESTRIX-VERSION 2.29"); }

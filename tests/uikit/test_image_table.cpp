// The embedded image tables and their loader textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "tools/loader/test_loader.h"
#include "uikit/image_table.h"

namespace {

// Reads four bytes with the most significant first, the byte order PNG uses for its integers: 00
// 00 01 02 gives 258. The casts come before the shifts because a byte would otherwise be promoted
// to signed int, where 0x80 << 24 does not fit.
uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A PNG that starts with its signature and an IHDR of a non-empty RGBA image.
void expect_png(const unsigned char* data, uint64_t size, const std::string& what)
{
    // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 length, 4 type, 13 data, 4
    // checksum. The assertion leaves only this helper, before the fixed offsets below are read;
    // the calling test goes on with the next image.
    ASSERT_GE(size, 33u) << what;
    EXPECT_EQ(std::memcmp(data, "\x89PNG\r\n\x1a\n", 8), 0) << what;
    EXPECT_EQ(std::memcmp(data + 12, "IHDR", 4), 0) << what;
    // The IHDR data starts at 16, after signature, length and type: width first, height at 20.
    EXPECT_GT(be32(data + 16), 0u) << what;
    EXPECT_GT(be32(data + 20), 0u) << what;
    // The closing chunk has no data, so it is 12 bytes long and its type starts 8 bytes before the
    // end, ahead of the checksum.
    EXPECT_EQ(std::memcmp(data + size - 8, "IEND", 4), 0) << what;
}

int memory_texture_calls(TestLoader* loader)
{
    int n = 0;
    // rfind with position 0 can match only at the start of the entry, so each entry adds 0 or 1.
    for (const std::string& c : test_loader_calls(loader))
        n += c.rfind("texture_get_or_create_from_memory", 0) == 0;
    return n;
}

} // namespace

TEST(ImageTables, NamesAndImagesOfBothTables)
{
    const std::vector<std::string> specs = {
        "Amalgam",     "Antiquary",  "Berserker",   "Bladesworn",   "Catalyst",    "Chronomancer", "Conduit",
        "Daredevil",   "Deadeye",    "Dragonhunter", "Druid",       "Elementalist", "Engineer",    "Evoker",
        "Firebrand",   "Galeshot",   "Guardian",    "Harbinger",    "Herald",      "Holosmith",    "Luminary",
        "Mechanist",   "Mesmer",     "Mirage",      "Necromancer",  "Paragon",     "Ranger",       "Reaper",
        "Renegade",    "Revenant",   "Ritualist",   "Scourge",      "Scrapper",    "Soulbeast",    "Specter",
        "Spellbreaker", "Tempest",   "Thief",       "Troubadour",   "Untamed",     "Vindicator",   "Virtuoso",
        "Warrior",     "Weaver",     "Willbender",
    };
    const std::vector<std::string> boons = {"717",  "718", "719", "725", "726",   "740", "743", "873", "1122",
                                            "1187", "26980", "30328", "738", "737", "736", "19426", "723",
                                            "861",  "742", "26766", "721", "722", "720", "791", "727"};
    // Both counts must match before the loops, which index these lists up to the table's count and
    // would otherwise run past their end. Entries are compared by position, so a reordered table
    // fails too.
    ASSERT_EQ(specs.size(), k_spec_image_count);
    ASSERT_EQ(boons.size(), k_boon_image_count);
    for (size_t i = 0; i < k_spec_image_count; ++i) {
        EXPECT_EQ(k_spec_image_table[i].name, specs[i]);
        expect_png(k_spec_image_table[i].data, k_spec_image_table[i].size, specs[i]);
    }
    for (size_t i = 0; i < k_boon_image_count; ++i) {
        EXPECT_EQ(k_boon_image_table[i].name, boons[i]);
        expect_png(k_boon_image_table[i].data, k_boon_image_table[i].size, boons[i]);
    }
    expect_png(k_fairy_fly_png, k_fairy_fly_png_size, "fairy");
    expect_png(k_fairy_wing_left_png, k_fairy_wing_left_png_size, "left wing");
    expect_png(k_fairy_wing_right_png, k_fairy_wing_right_png_size, "right wing");
}

// Gives each test its own loader and an empty texture cache, so call counts start from zero and no
// record carries over from another test.
class ImageTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader = test_loader_create(false);
        g_loader_api = &loader->api;
        clear_image_texture_cache();
    }
    void TearDown() override
    {
        // The cache goes first: it can hold pointers to records that the loader owns and that end
        // with it.
        clear_image_texture_cache();
        g_loader_api = nullptr;
        test_loader_destroy(loader);
    }
    TestLoader* loader = nullptr;
};

TEST_F(ImageTextureTest, UnknownNamesAskNothingAndCacheNothing)
{
    // Wrong case, a prefix, a trailing blank, an empty name and a longer name: only an exact match
    // counts.
    for (const char* name : {"druid", "Dru", "Druid ", "", "Druidx"})
        EXPECT_EQ(get_image_texture(k_spec_image_table, k_spec_image_count, "s", name), nullptr) << name;
    EXPECT_EQ(get_image_texture(k_spec_image_table, 0, "s", "Druid"), nullptr);
    EXPECT_EQ(get_image_texture(nullptr, 5, "s", "Druid"), nullptr);
    EXPECT_EQ(memory_texture_calls(loader), 0);
}

TEST_F(ImageTextureTest, NullUntilTheLoaderHasTheTextureThenFromTheCache)
{
    // The test loader makes records without a texture handle: "still loading".
    EXPECT_EQ(get_image_texture(k_spec_image_table, k_spec_image_count, "s", "Druid"), nullptr);
    EXPECT_EQ(get_image_texture(k_spec_image_table, k_spec_image_count, "s", "Druid"), nullptr);
    EXPECT_EQ(memory_texture_calls(loader), 2); // asked again while not ready
    const auto calls = test_loader_calls(loader);
    // The identifier joins "QEL_IC_", the prefix, "_" and the name; the size passed is that of
    // entry 10, Druid in the order checked above.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "texture_get_or_create_from_memory QEL_IC_s_Druid " +
                            std::to_string(k_spec_image_table[10].size)),
              calls.end());

    LoaderTexture* record = loader->textures.at("QEL_IC_s_Druid").get();
    // Only its non-null address matters; being static, it is still valid when TearDown runs after
    // the test body.
    static int handle;
    record->resource = &handle; // the loader finished the texture
    EXPECT_EQ(get_image_texture(k_spec_image_table, k_spec_image_count, "s", "Druid"), record);
    EXPECT_EQ(get_image_texture(k_spec_image_table, k_spec_image_count, "s", "Druid"), record);
    EXPECT_EQ(memory_texture_calls(loader), 2); // the record it cached became ready: no new request

    // The boon table under its own prefix.
    EXPECT_EQ(get_image_texture(k_boon_image_table, k_boon_image_count, "b", "740"), nullptr);
    EXPECT_EQ(loader->textures.count("QEL_IC_b_740"), 1u);
}

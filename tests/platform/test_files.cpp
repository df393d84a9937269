// Files by UTF-8 path: a folder with umlauts, replacing a file by rename, and a failed write that
// must leave the old file whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/fixtures.h"

TEST(Files, Utf8FolderRoundTrip)
{
    ScratchDir scratch;
    const std::string dir = platform::join_path(scratch.path, "J\xC3\xBCrgen \xE7\x8E\xA9\xE5\xAE\xB6");
    ASSERT_TRUE(platform::create_directory(dir));
    EXPECT_TRUE(platform::create_directory(dir)) << "an existing folder is fine";
    EXPECT_TRUE(platform::stat_file(dir).is_directory);
    const std::string file = platform::join_path(dir, "fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(file, "a=1\nb=\xC3\xA4\n"));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "a=1\nb=\xC3\xA4\n");
    const platform::FileInfo info = platform::stat_file(file);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.is_directory);
    EXPECT_EQ(info.size, back.size());
    EXPECT_FALSE(platform::stat_file(file + ".tmp").exists) << "no temporary file left behind";
    ASSERT_TRUE(platform::write_file_replace(file, "c=3\n"));
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "c=3\n");
    EXPECT_TRUE(platform::delete_file(file));
    EXPECT_FALSE(platform::stat_file(file).exists);
    EXPECT_FALSE(platform::read_file(file, back));
}

TEST(Files, FailedWriteKeepsTheOldFile)
{
    ScratchDir scratch;
    const std::string file = scratch.file("keep.txt");
    ASSERT_TRUE(platform::write_file_replace(file, "old"));
    // The temporary file cannot be created where a folder of its name stands.
    ASSERT_TRUE(platform::create_directory(file + ".tmp"));
    EXPECT_FALSE(platform::write_file_replace(file, "new"));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "old");
}

TEST(Files, ReadIsBounded)
{
    ScratchDir scratch;
    const std::string file = scratch.file("big.txt");
    ASSERT_TRUE(platform::write_file_replace(file, std::string(40000, 'x')));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back, 100));
    EXPECT_EQ(back.size(), 100u);
}

TEST(Files, JoinPath)
{
    const std::string joined = platform::join_path("dir", "name");
    EXPECT_EQ(joined, std::string("dir") + platform::k_path_separator + "name");
    EXPECT_EQ(platform::join_path("dir/", "name"), "dir/name");
    EXPECT_EQ(platform::join_path("", "name"), "name");
}

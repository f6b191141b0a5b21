// The reading side of the file service and the name queries, on real files.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/outfiles.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop {
namespace {

using vop_test::temp_dir;

std::string read_all(file_id file, std::int64_t count) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count) + 1, 0);
  const std::int64_t n = read_file(file, buffer.data(), count);
  return std::string(buffer.begin(), buffer.begin() + n);
}

TEST(FileService, OpensFilesButNotDirectories) {
  temp_dir dir;
  dir.write("in.txt", "abcdefgh");
  dir.make_dir("sub");
  fs::create_symlink(dir.file("in.txt"), dir.file("link"));

  for (const std::string& name : {dir.file("in.txt"), dir.file("link"), dir.path() + "\\in.txt"}) {
    const file_id file = open_for_reading(name);
    ASSERT_NE(file, no_file) << name;
    EXPECT_EQ(read_all(file, 8), "abcdefgh") << name;
    close_file(file);
  }
  for (const std::string& name : {dir.file("sub"), dir.file("missing"), dir.file("in.txt/"), std::string()}) {
    EXPECT_EQ(open_for_reading(name), no_file) << name;
  }
}

TEST(FileService, ReadsStopAtTheEndAndSeeksFromTheStart) {
  temp_dir dir;
  dir.write("in.txt", "abcdefgh");
  const file_id file = open_for_reading(dir.file("in.txt"));
  ASSERT_NE(file, no_file);
  EXPECT_TRUE(seek_file(file, 5));
  EXPECT_EQ(read_all(file, 100), "fgh");
  EXPECT_TRUE(seek_file(file, 2));
  EXPECT_EQ(read_all(file, 3), "cde");
  EXPECT_TRUE(seek_file(file, 0));
  EXPECT_EQ(read_all(file, 8), "abcdefgh");
  EXPECT_FALSE(seek_file(file, -1));
  close_file(file);
  // A file that is not open is a failed read, never an empty one.
  std::uint8_t byte = 0;
  EXPECT_EQ(read_file(file, &byte, 1), read_failed);
  EXPECT_FALSE(seek_file(file, 0));
  EXPECT_EQ(read_file(no_file, &byte, 1), read_failed);
}

TEST(FileService, NamedPipeWithoutWriterDoesNotHangTheOpen) {
  temp_dir dir;
  vop_test::make_fifo(dir.file("pipe"));
  const file_id file = open_for_reading(dir.file("pipe"));
  ASSERT_NE(file, no_file);
  EXPECT_EQ(read_all(file, 10), "");
  close_file(file);
}

TEST(FileService, CloseAllFilesClosesEveryOpenFile) {
  temp_dir dir;
  dir.write("a", "1");
  dir.write("b", "2");
  const int before = vop_test::open_descriptor_count();
  const file_id a = open_for_reading(dir.file("a"));
  const file_id b = open_for_reading(dir.file("b"));
  ASSERT_NE(a, no_file);
  ASSERT_NE(b, no_file);
  EXPECT_EQ(vop_test::open_descriptor_count(), before + 2);
  close_all_files();
  EXPECT_EQ(vop_test::open_descriptor_count(), before);
  close_file(a);  // already closed: nothing happens
  EXPECT_EQ(vop_test::open_descriptor_count(), before);
}

TEST(FileQueries, SizeByName) {
  temp_dir dir;
  dir.write("ten", "0123456789");
  dir.write("empty", "");
  dir.make_dir("sub");
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
  EXPECT_EQ(size_by_name(dir.file("ten")), 10);
  EXPECT_EQ(size_by_name(dir.path() + "\\ten"), 10);
  EXPECT_EQ(size_by_name(dir.file("empty")), 0);
  EXPECT_EQ(size_by_name(dir.file("sub")), -1);
  EXPECT_EQ(size_by_name(dir.file("missing")), -1);
  EXPECT_EQ(size_by_name(dir.file("dangling")), -1);
}

TEST(FileQueries, DirectoryExists) {
  temp_dir dir;
  dir.make_dir("sub");
  dir.write("file.txt", "x");
  EXPECT_TRUE(directory_exists(""));
  EXPECT_TRUE(directory_exists(dir.path() + "/"));
  EXPECT_TRUE(directory_exists(dir.file("sub") + "/"));
  EXPECT_TRUE(directory_exists(dir.path() + "\\sub\\"));
  EXPECT_FALSE(directory_exists(dir.file("missing") + "/"));
  EXPECT_FALSE(directory_exists(dir.file("missing") + "\\"));
  EXPECT_FALSE(directory_exists(dir.file("file.txt") + "/"));
}

TEST(FileQueries, FileEntryExistsWhetherReadableOrNot) {
  temp_dir dir;
  dir.write("plain", "x");
  dir.write("locked", "x");
  fs::permissions(dir.file("locked"), fs::perms::none);
  dir.make_dir("sub");
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
  fs::create_symlink(dir.file("sub"), dir.file("to-dir"));
  vop_test::make_fifo(dir.file("pipe"));

  EXPECT_TRUE(file_entry_exists(dir.file("plain")));
  EXPECT_TRUE(file_entry_exists(dir.path() + "\\plain"));
  EXPECT_TRUE(file_entry_exists(dir.file("locked")));
  EXPECT_TRUE(file_entry_exists(dir.file("dangling")));
  EXPECT_TRUE(file_entry_exists(dir.file("pipe")));
  EXPECT_FALSE(file_entry_exists(dir.file("sub")));
  EXPECT_FALSE(file_entry_exists(dir.file("to-dir")));
  EXPECT_FALSE(file_entry_exists(dir.file("missing")));
  EXPECT_FALSE(file_entry_exists(std::string()));

  // The outfile's description takes its one look at the name the same way.
  for (const std::string& name :
       {dir.file("plain"), dir.path() + "\\plain", dir.file("locked"), dir.file("dangling"), dir.file("pipe"),
        dir.file("sub"), dir.file("to-dir"), dir.file("missing"), std::string()}) {
    EXPECT_EQ(describe_outfile(name, outfile_mode::create).exists, file_entry_exists(name)) << name;
  }
}

}  // namespace
}  // namespace vop

// Outfile writes that fail part-way, and permission checks that only bite
// without root's privileges: both need a process of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/probe_runner.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

// The probe writes 64 KiB under a file size limit of 4 KiB.
void expect_outcome(const run_result& r, const std::string& outcome) {
  EXPECT_EQ(r.out, outcome + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(WriteFailure, ReplaceLeavesTheOldOutfileAndNoTemporaryFile) {
  temp_dir dir;
  dir.write("out.txt", "the former content");
  expect_outcome(run_probe({"replace-over-size-limit", dir.file("out.txt")}), "cannot_write");
  EXPECT_EQ(dir.read("out.txt"), "the former content");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});

  expect_outcome(run_probe({"replace-over-size-limit", dir.file("new.txt")}), "cannot_write");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

TEST(WriteFailure, AppendCutsBackOrRemovesWhatItCreated) {
  temp_dir dir;
  const std::string former(1000, 'f');
  dir.write("out.txt", former);
  expect_outcome(run_probe({"append-over-size-limit", dir.file("out.txt")}), "cannot_write");
  EXPECT_EQ(dir.read("out.txt"), former);

  expect_outcome(run_probe({"append-over-size-limit", dir.file("new.txt")}), "cannot_write");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

// A directory the unprivileged probe may use, with the entries given.
void open_up(const temp_dir& dir) { fs::permissions(dir.path(), fs::perms::all); }

TEST(Permissions, ReadOnlyOutfileCannotBeReplaced) {
  temp_dir dir;
  open_up(dir);
  dir.write("out.txt", "protected");
  fs::permissions(dir.file("out.txt"), static_cast<fs::perms>(0444));
  // The directory is writable, so a rename over the file would succeed; the
  // file's own bits must still forbid it.
  expect_outcome(run_probe({"replace-unprivileged", dir.file("out.txt"), "new"}), "cannot_create");
  EXPECT_EQ(dir.read("out.txt"), "protected");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

TEST(Permissions, ClosedDirectoryMeansWritingInPlace) {
  temp_dir dir;
  dir.make_dir("closed");
  open_up(dir);
  dir.write("closed/out.txt", "old content");
  fs::permissions(dir.file("closed/out.txt"), fs::perms::all);
  fs::permissions(dir.file("closed"), static_cast<fs::perms>(0555));
  const auto before = fs::status(dir.file("closed/out.txt"));

  expect_outcome(run_probe({"replace-unprivileged", dir.file("closed/out.txt"), "new"}), "written");
  EXPECT_EQ(dir.read("closed/out.txt"), "new");
  EXPECT_EQ(fs::status(dir.file("closed/out.txt")).permissions(), before.permissions());
  EXPECT_EQ(dir.entries("closed"), std::vector<std::string>{"out.txt"});

  // No new file can be made there at all.
  expect_outcome(run_probe({"replace-unprivileged", dir.file("closed/new.txt"), "new"}), "cannot_create");
  EXPECT_EQ(dir.entries("closed"), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace vop_test

// What an ordinary user may read and write: permission bits bind only such a
// user, so as root these runs are made as the unprivileged account.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/posix_tools.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

// Permission bits bind an ordinary user only, so as root the program runs as
// the unprivileged account; a run that cannot start as that user fails.
class AsOrdinaryUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = unprivileged_runs_unavailable(dir); !why.empty()) GTEST_SKIP() << why;
  }

  run_result run(const std::vector<std::string>& args, const std::string& input = "") const {
    run_request request;
    request.args = args;
    request.cwd = dir.path();
    request.input = input;
    request.unprivileged = true;
    return run_program(request);
  }

  temp_dir dir;
};

// Appending opens the outfile for reading and writing; create mode may empty
// a file that can be written but not read. The outfile belongs to the user
// the program runs as, so only its bits decide.
TEST_F(AsOrdinaryUser, AppendNeedsReadAccessCreateDoesNot) {
  const file_owner account = unprivileged_account();
  dir.write("in.txt", "hello");
  fs::permissions(dir.file("in.txt"), static_cast<fs::perms>(0644));
  const struct {
    std::string label;
    std::vector<std::string> args;
    unsigned bits;
    std::string expected_out;
    int exit_code;
    std::string content_after;
  } cases[] = {
      {"append to a write-only file",
       {"-a", "in.txt", "out.txt", "l", "L"},
       0200,
       error_out("Can not create the outfile: \"out.txt\""),
       1,
       "old"},
      {"append to a read-only file",
       {"-a", "in.txt", "out.txt", "l", "L"},
       0400,
       error_out("Can not create the outfile: \"out.txt\""),
       1,
       "old"},
      {"append to a readable and writable file", {"-a", "in.txt", "out.txt", "l", "L"}, 0600, "", 0, "oldheLLo"},
      {"replace a write-only file", {"-o", "in.txt", "out.txt", "l", "L"}, 0200, "", 0, "heLLo"},
      {"replace a read-only file",
       {"-o", "in.txt", "out.txt", "l", "L"},
       0400,
       error_out("Can not create the outfile: \"out.txt\""),
       1,
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("out.txt", "old");
    if (running_as_root()) change_owner(dir.file("out.txt"), account.uid, account.gid);
    fs::permissions(dir.file("out.txt"), static_cast<fs::perms>(c.bits));
    const run_result r = run(c.args);
    ASSERT_EQ(r.start_error, "");
    EXPECT_EQ(printable(r.out), printable(c.expected_out));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
    fs::permissions(dir.file("out.txt"), fs::perms::owner_all);
    EXPECT_EQ(dir.read("out.txt"), c.content_after);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
    fs::remove(dir.file("out.txt"));
  }
}

TEST_F(AsOrdinaryUser, UnreadableEntries) {
  dir.write("in.txt", "abc");
  dir.write("out.txt", "keep");
  dir.write("s", "file s");
  dir.write("locked.txt", "abc");
  dir.make_dir("unlisted");
  dir.make_dir("writable");
  fs::permissions(dir.file("in.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.file("writable"), fs::perms::all);
  for (const char* name : {"out.txt", "s", "locked.txt"}) fs::permissions(dir.file(name), fs::perms::none);
  // Enterable but not listable, whether the program runs as the owner (the
  // tests are not run as root) or as another account.
  fs::permissions(dir.file("unlisted"), fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                            fs::perms::others_exec | fs::perms::others_write);

  struct perm_case {
    std::string label;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
    int exit_code;
  };
  const perm_case cases[] = {
      // Someone's data is there even when this user may not read it.
      {"unreadable outfile",
       {"in.txt", "out.txt", "a", "b"},
       "",
       error_out("The outfile \"out.txt\" already exists."),
       1},
      {"unreadable outfile, -o",
       {"-o", "in.txt", "out.txt", "a", "b"},
       "",
       error_out("Can not create the outfile: \"out.txt\""),
       1},
      // A placeholder that does not open falls back to standard input.
      {"unreadable file s", {"s", "-s", "d", "D"}, "from stdin", "from stDin", 0},
      {"unreadable infile",
       {"locked.txt", "-s", "a", "b"},
       "",
       error_out("Can not read the infile: \"locked.txt\""),
       1},
      {"directory that cannot be listed",
       {"in.txt", "unlisted/out.txt", "a", "b"},
       "",
       error_out("The output directory \"unlisted/\" does not exist."),
       1},
      {"directory that can be listed", {"in.txt", "writable\\out.txt", "a", "b"}, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const run_result r = run(c.args, c.input);
    ASSERT_EQ(r.start_error, "");
    EXPECT_EQ(printable(r.out), printable(c.expected));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
  }
  fs::permissions(dir.file("out.txt"), fs::perms::owner_read);
  EXPECT_EQ(dir.read("out.txt"), "keep");
  fs::permissions(dir.file("unlisted"), fs::perms::owner_all);
  EXPECT_EQ(dir.entries("unlisted"), std::vector<std::string>{});
  EXPECT_EQ(dir.read("writable/out.txt"), "bbc");
}

}  // namespace
}  // namespace vop_test

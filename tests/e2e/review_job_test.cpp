// Combinations of the option walk, the infile and the outfile checks that
// the other tables leave out: value options at the option list's capacity,
// placeholders that are real files, names the directory rule splits at a
// bar, links, and entries an ordinary user may not read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/case_table.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(ReviewOptionWalk, ValueOptionsAtTheCapacity) {
  const std::vector<std::string> full(33, "-i");
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      // A zero value is refused before the option would count.
      {.label = "34th is -S 0",
       .args = joined(full, {"-S", "0"}),
       .expected_out = error_out("Invalid number: 0"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "34th is -S 1",
       .args = joined(full, {"-S", "1", "in.txt", "-s", "x", "y"}),
       .files_before = {in},
       .expected_out = error_out("Too many options."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "34th is l with a missing value",
       .args = joined(full, {"l"}),
       .expected_out = error_out("Invalid number: "),
       .exit_code = 1,
       .nothing_else_changed = true},
      // A value option is one entry, however many parameters it takes.
      {.label = "33rd is -S 1",
       .args = joined(std::vector<std::string>(32, "-i"), {"-S", "1", "in.txt", "-s", "x", "y"}),
       .files_before = {in},
       .expected_out = "bc",
       .nothing_else_changed = true},
      // The walk ends before any screen is looked at.
      {.label = "-v then 33 more",
       .args = joined({"-v"}, full),
       .expected_out = error_out("Too many options."),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(ReviewInfile, PlaceholdersAndNames) {
  const e2e_case cases[] = {
      // A file of the placeholder's name is an infile like any other, with
      // the infile's own refusals.
      {.label = "empty file s",
       .args = {"s", "out.txt", "a", "b"},
       .input = "from stdin",
       .files_before = {{"s", ""}},
       .expected_out = error_out("The infile \"s\" has a size of zero."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "file -s with a start beyond it",
       .args = {"-o", "-S", "3", "-s", "-s", "a", "b"},
       .input = "from stdin",
       .files_before = {{"-s", "abc"}},
       .expected_out = lines({"", "Can not seek beyond the data.", "", "Input data size: 3", "Start position: 3"}),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "directory -s reads standard input",
       .args = {"-S", "5", "-s", "-s", "x", "y"},
       .input = "from stdin",
       .dirs_before = {"-s"},
       .expected_out = "stdin",
       .nothing_else_changed = true},
      {.label = "a directory with its separator",
       .args = {"data/", "out.txt", "a", "b"},
       .dirs_before = {"data"},
       .expected_out = error_out("Can not read the infile: \"data/\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "bare minus",
       .args = {"-", "-s", "a", "b"},
       .input = "abc",
       .expected_out = error_out("Can not read the infile: \"-\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "upper-case option letter is no option",
       .args = {"-O", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "abc"}},
       .expected_out = error_out("Can not read the infile: \"-O\""),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(ReviewOutputTarget, DirectoryNameAndExistence) {
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      // The separator after the bar does not count, so the current
      // directory is tested and out.txt is the name; the system then refuses
      // the path.
      {.label = "separator only after a bar",
       .args = {"in.txt", "a|b/out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("Can not create the outfile: \"a|b/out.txt\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "colon after a directory part",
       .args = {"in.txt", "sub/a:b", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"a:b\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "colon inside the directory part",
       .args = {"in.txt", "d:x/out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"d:x/\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "missing directory below an existing one",
       .args = {"in.txt", "sub\\none\\out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"sub\\none\\\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "existing outfile through a dot path",
       .args = {"in.txt", "./out.txt", "a", "b"},
       .files_before = {in, {"out.txt", "old"}},
       .expected_out = error_out("The outfile \"./out.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // A directory is no existing outfile; creating it fails later.
      {.label = "directory without a separator, -o",
       .args = {"-o", "in.txt", "data", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {in},
       .expected_out = error_out("Can not create the outfile: \"data\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "directory -s is standard output",
       .args = {"in.txt", "-s", "a", "b"},
       .dirs_before = {"-s"},
       .files_before = {in},
       .expected_out = "bbc",
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(ReviewOutputTarget, LinksAsOutfiles) {
  if (under_launcher()) GTEST_SKIP() << "POSIX symbolic links";
  temp_dir dir;
  dir.write("in.txt", "abc");
  dir.make_dir("data");
  fs::create_symlink("nowhere.txt", dir.file("dangling"));
  fs::create_symlink("data", dir.file("to-dir"));

  struct link_case {
    std::vector<std::string> args;
    std::string expected;
  };
  // A link whose target is missing is an entry all the same; a link to a
  // directory counts as the directory.
  const link_case cases[] = {
      {{"in.txt", "dangling", "a", "b"}, error_out("The outfile \"dangling\" already exists.")},
      {{"-o", "in.txt", "to-dir", "a", "b"}, error_out("Can not create the outfile: \"to-dir\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 3]);
    const run_result r = run_vop(c.args, dir.path());
    EXPECT_EQ(printable(r.out), printable(c.expected));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(dir.file("nowhere.txt")));
  EXPECT_TRUE(fs::is_empty(dir.file("data")));
}

// Permission bits only bind an ordinary user, so under root the program is
// started through setpriv as the unprivileged account.
class ReviewAsOrdinaryUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (under_launcher()) GTEST_SKIP() << "POSIX permission bits";
    if (geteuid() == 0 && access(setpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to leave root";
    fs::permissions(dir.path(), fs::perms::all);
  }

  run_result run(const std::vector<std::string>& args, const std::string& input = "") const {
    run_request request;
    request.cwd = dir.path();
    request.input = input;
    if (geteuid() == 0) {
      request.program = setpriv;
      request.args = {"--reuid=65534", "--regid=65534", "--clear-groups", vop_exe()};
      request.args.insert(request.args.end(), args.begin(), args.end());
    } else {
      request.args = args;
    }
    return run_program(request);
  }

  static constexpr const char* setpriv = "/usr/bin/setpriv";
  temp_dir dir;
};

TEST_F(ReviewAsOrdinaryUser, UnreadableEntries) {
  dir.write("in.txt", "abc");
  dir.write("out.txt", "keep");
  dir.write("s", "file s");
  dir.write("locked.txt", "abc");
  dir.make_dir("unlisted");
  dir.make_dir("writable");
  fs::permissions(dir.file("in.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.file("writable"), fs::perms::all);
  for (const char* name : {"out.txt", "s", "locked.txt"}) fs::permissions(dir.file(name), fs::perms::none);
  // Enterable but not listable.
  fs::permissions(dir.file("unlisted"),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec | fs::perms::others_write);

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
    EXPECT_EQ(printable(r.out), printable(c.expected));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
  }
  fs::permissions(dir.file("out.txt"), fs::perms::owner_read);
  EXPECT_EQ(dir.read("out.txt"), "keep");
  EXPECT_EQ(dir.entries("unlisted"), std::vector<std::string>{});
  EXPECT_EQ(dir.read("writable/out.txt"), "bbc");
}

}  // namespace
}  // namespace vop_test

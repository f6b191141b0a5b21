// End-to-end cases for the search, the passes, the outfile writing and the
// reports that the other tables leave out: the classic overlap cases run
// through the real binary, what replacing an outfile keeps, and what an
// unprivileged user may and may not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/case_table.h"
#include "tests/support/posix_tools.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

std::string found(int count) { return "Found: " + std::to_string(count) + " occurence(s)."; }

TEST(SearchThroughTheProgram, LeftmostFirstNonOverlapping) {
  const e2e_case cases[] = {
      {.label = "aaaa, aa to b",
       .args = {"-p", "-c", "in.txt", "-s", "aa", "b"},
       .files_before = {{"in.txt", "aaaa"}},
       .expected_out = "bb" + lines({"", "0", "2", "", found(2)}),
       .nothing_else_changed = true},
      {.label = "aaa, aa to b",
       .args = {"-p", "-c", "in.txt", "-s", "aa", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = "ba" + lines({"", "0", "", found(1)}),
       .nothing_else_changed = true},
      {.label = "abcab, ab deleted",
       .args = {"-p", "in.txt", "out.txt", "ab", ""},
       .files_before = {{"in.txt", "abcab"}},
       .expected_out = lines({"", "0", "3"}),
       .files_after = {{"out.txt", "c"}},
       .nothing_else_changed = true},
      {.label = "data equal to the find string",
       .args = {"-p", "in.txt", "out.txt", "abc", "XY"},
       .files_before = {{"in.txt", "abc"}},
       .expected_out = lines({"", "0"}),
       .files_after = {{"out.txt", "XY"}},
       .nothing_else_changed = true},
      {.label = "data equal to the find string, deleted",
       .args = {"-c", "in.txt", "out.txt", "abc", ""},
       .files_before = {{"in.txt", "abc"}},
       .expected_out = lines({"", found(1)}),
       .files_after = {{"out.txt", ""}},
       .nothing_else_changed = true},
      {.label = "occurrence at the very end",
       .args = {"-p", "in.txt", "-s", "ab", "Y"},
       .files_before = {{"in.txt", "xxab"}},
       .expected_out = "xxY" + lines({"", "2"}),
       .nothing_else_changed = true},
      {.label = "data shorter than the find string",
       .args = {"-c", "in.txt", "-s", "xxabc", "Y"},
       .files_before = {{"in.txt", "xxab"}},
       .expected_out = "xxab" + lines({"", found(0)}),
       .nothing_else_changed = true},
      // A near miss inside a long run: the occurrence starts one byte later
      // than the first candidate.
      {.label = "overlapping candidate",
       .args = {"-p", "in.txt", "-s", "aab", "-"},
       .files_before = {{"in.txt", "aaab aab"}},
       .expected_out = "a- -" + lines({"", "1", "5"}),
       .nothing_else_changed = true},
      {.label = "longer replacement",
       .args = {"-c", "in.txt", "-s", "ab", "<ab>"},
       .files_before = {{"in.txt", "abab-ab"}},
       .expected_out = "<ab><ab>-<ab>" + lines({"", found(3)}),
       .nothing_else_changed = true},
      {.label = "window: replacement of the window alone",
       .args = {"-S", "3", "-l", "4", "-c", "in.txt", "out.txt", "a", "AA"},
       .files_before = {{"in.txt", "aaaaaaaaaa"}},
       .expected_out = lines({"", found(4)}),
       .files_after = {{"out.txt", "AAAAAAAA"}},
       .nothing_else_changed = true},
      {.label = "case folded overlap",
       .args = {"-i", "-p", "in.txt", "-s", "Aa", "x"},
       .files_before = {{"in.txt", "aAaA"}},
       .expected_out = "xx" + lines({"", "0", "2"}),
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

unsigned permission_bits(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

// Replacing an existing outfile goes through a file of its own beside it; what
// the user sees must be the old file with new content.
TEST(OutfileReplacement, KeepsTheFileAsTheUserKnowsIt) {
  if (under_launcher()) return;
  temp_dir dir;
  dir.write("in.txt", "one two");
  dir.write("kept.txt", "old");
  fs::permissions(dir.file("kept.txt"), static_cast<fs::perms>(0640));
  dir.write("target.txt", "old");
  fs::create_symlink("target.txt", dir.file("link.txt"));
  dir.write("shared.txt", "old");
  fs::create_hard_link(dir.file("shared.txt"), dir.file("other-name.txt"));

  for (const std::string outfile : {"kept.txt", "link.txt", "shared.txt"}) {
    const run_result r = run_vop({"-o", "-c", "in.txt", outfile, "two", "2"}, dir.path());
    EXPECT_EQ(printable(r.out), printable(lines({"", found(1)}))) << outfile;
    EXPECT_EQ(r.exit_code, 0) << outfile;
    EXPECT_EQ(r.err, "") << outfile;
  }
  EXPECT_EQ(dir.read("kept.txt"), "one 2");
  EXPECT_EQ(permission_bits(dir.file("kept.txt")), 0640u);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(dir.read("target.txt"), "one 2");
  EXPECT_EQ(dir.read("other-name.txt"), "one 2");
  EXPECT_TRUE(fs::equivalent(dir.file("shared.txt"), dir.file("other-name.txt")));
  // No temporary file stays behind.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"in.txt", "kept.txt", "link.txt", "other-name.txt", "shared.txt", "target.txt"}));
}

// A device is written where it is, never replaced by a regular file. The
// nodes are made here, so the machine's own devices are never the target.
TEST(OutfileReplacement, DevicesAreWrittenInPlace) {
  if (under_launcher()) return;
  temp_dir dir;
  if (!make_device_node(dir.file("null"), "null") || !make_device_node(dir.file("full"), "full"))
    GTEST_SKIP() << "only root may make device nodes";
  dir.write("in.txt", "abc");
  const struct {
    std::vector<std::string> args;
    std::string expected_out;
    int exit_code;
  } cases[] = {
      {{"-o", "-c", "in.txt", "null", "b", "x"}, lines({"", found(1)}), 0},
      {{"-a", "-c", "in.txt", "null", "b", "x"}, lines({"", found(1)}), 0},
      {{"-o", "-c", "in.txt", "full", "b", "x"}, lines({"", "Can not write the outfile: \"full\""}), 1},
      {{"-a", "-c", "in.txt", "full", "b", "x"}, lines({"", "Can not write the outfile: \"full\""}), 1},
      // Nothing to write: the device is opened and closed, and that is all.
      {{"-o", "-c", "in.txt", "full", "abc", ""}, lines({"", found(1)}), 0},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[0] + " " + c.args[3];
    const run_result r = run_vop(c.args, dir.path());
    EXPECT_EQ(printable(r.out), printable(c.expected_out)) << label;
    EXPECT_EQ(r.exit_code, c.exit_code) << label;
    EXPECT_EQ(r.err, "") << label;
  }
  for (const std::string node : {"null", "full"}) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir.file(node)))) << node << " is no longer a device";
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "in.txt", "null"}));
}

// Runs the binary as the unprivileged account, so that permission bits
// apply to it; false when this machine cannot do that.
bool run_unprivileged(const std::vector<std::string>& args, const std::string& cwd, run_result& result) {
  run_request request;
  request.program = "/usr/bin/setpriv";
  request.args = {"--reuid=" + std::to_string(unprivileged_id), "--regid=" + std::to_string(unprivileged_id),
                  "--clear-groups", vop_exe()};
  request.args.insert(request.args.end(), args.begin(), args.end());
  request.cwd = cwd;
  result = run_program(request);
  return true;
}

bool can_run_unprivileged(const temp_dir& dir) {
  if (under_launcher() || !running_as_root() || !fs::exists("/usr/bin/setpriv")) return false;
  fs::permissions(dir.path(), fs::perms::all);
  run_result r;
  // The usage screen: the binary must be reachable for that account.
  return run_unprivileged({}, dir.path(), r) && r.exit_code == 0 && r.err.empty();
}

// Appending opens the outfile for reading and writing; create mode may empty
// a file that can be written but not read. The files belong to the
// unprivileged account, so only their bits decide.
TEST(OutfilePermissions, AppendNeedsReadAccessCreateDoesNot) {
  temp_dir dir;
  if (!can_run_unprivileged(dir)) GTEST_SKIP() << "needs root, setpriv and a binary the nobody account can run";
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
       lines({"", "Can not create the outfile: \"out.txt\""}),
       1,
       "old"},
      {"append to a read-only file",
       {"-a", "in.txt", "out.txt", "l", "L"},
       0400,
       lines({"", "Can not create the outfile: \"out.txt\""}),
       1,
       "old"},
      {"append to a readable and writable file", {"-a", "in.txt", "out.txt", "l", "L"}, 0600, "", 0, "oldheLLo"},
      {"replace a write-only file", {"-o", "in.txt", "out.txt", "l", "L"}, 0200, "", 0, "heLLo"},
      {"replace a read-only file",
       {"-o", "in.txt", "out.txt", "l", "L"},
       0400,
       lines({"", "Can not create the outfile: \"out.txt\""}),
       1,
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("out.txt", "old");
    change_owner(dir.file("out.txt"), unprivileged_id, unprivileged_id);
    fs::permissions(dir.file("out.txt"), static_cast<fs::perms>(c.bits));
    run_result r;
    ASSERT_TRUE(run_unprivileged(c.args, dir.path(), r));
    EXPECT_EQ(printable(r.out), printable(c.expected_out));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
    fs::permissions(dir.file("out.txt"), fs::perms::owner_all);
    EXPECT_EQ(dir.read("out.txt"), c.content_after);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
    fs::remove(dir.file("out.txt"));
  }
}

}  // namespace
}  // namespace vop_test

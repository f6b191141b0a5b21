// The help, version and examples screens: which option selects one, and the
// program file's own name in them.
#include "tests/e2e/screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(Screens, EachScreenByteForByte) {
  const std::string name = vop_program_name();
  const e2e_case cases[] = {
      call("no parameters", {}).prints(usage_screen(name)),
      call("-h", {"-h"}).prints(usage_screen(name)),
      call("h", {"h"}).prints(usage_screen(name)),
      call("-v", {"-v"}).prints(version_screen()),
      call("v", {"v"}).prints(version_screen()),
      call("-e", {"-e"}).prints(examples_screen(name)),
      call("e", {"e"}).prints(examples_screen(name)),
  };
  run_cases(cases);
}

TEST(Screens, OnlyTheFirstOptionSelectsAScreen) {
  const std::string name = vop_program_name();
  const std::string no_find = error_out("No find string selected.");
  const e2e_case cases[] = {
      call("-v -i", {"-v", "-i"}).prints(version_screen()),
      call("-i -v", {"-i", "-v"}).prints(no_find).exits(1),
      call("-h -e", {"-h", "-e"}).prints(usage_screen(name)),
      call("e -v", {"e", "-v"}).prints(examples_screen(name)),
      call("v before h", {"v", "h", "e"}).prints(version_screen()),
      // The list holds the value of -S, not the option, so -v is second here.
      call("-S 3 -v", {"-S", "3", "-v"}).prints(no_find).exits(1),
      // A screen comes before anything the positional parameters could fail.
      call("-h with a missing infile", {"-h", "missing.txt", "out.txt", "a", "b"}).prints(usage_screen(name)),
      call("-v with an existing outfile", {"-v", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "abc")
          .file("out.txt", "old")
          .prints(version_screen()),
      call("-e with empty stdin", {"-e", "-s", "-s", "a", "b"}).prints(examples_screen(name)),
      // Options after the infile are positional text.
      call("-v after the infile", {"in.txt", "-s", "x", "y", "-v"})
          .file("in.txt", "abc")
          .prints("abc")
          .writes("in.txt", "abc"),
  };
  run_cases(cases);
}

TEST(Screens, RenamedProgramShowsItsNewName) {
  temp_dir dir;
  // Under the launcher the Windows program must keep its extension to run.
  const std::string new_name = under_launcher() ? "renamed tool.exe" : "renamed tool";
  const std::string copy = dir.file(new_name);
  std::filesystem::copy_file(vop_exe(), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);

  struct screen_case {
    std::string option;
    std::string expected;
  };
  const screen_case cases[] = {
      {"-h", usage_screen(new_name)},
      {"-e", examples_screen(new_name)},
      {"-v", version_screen()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    run_request request;
    request.program = copy;
    request.args = {c.option};
    request.cwd = dir.path();
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace vop_test

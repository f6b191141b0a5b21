#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/case_table.h"

namespace vop_test {
namespace {

std::string usage_screen(const std::string& name) {
  return lines({
      "",
      "Vop - Find and replace utility.",
      "",
      "Call: " + name + " [-options] <infile|-s> <outfile|-s> <find_string> <replace_string>",
      "",
      "Options:",
      "",
      "          -a --append          Append the output to the end of the outfile",
      "          -A --ascii-numbers   Use (comma separated) ascii numbers as strings",
      "          -b --binary          Search and replace in binary files",
      "          -c --count           Count and print all occurences",
      "          -e --examples        Show examples",
      "          -h --help            Print this message",
      "          -i --ignore-case     Ignore case sensitive",
      "          -l --length [number] Search length in bytes of the input data",
      "          -o --overwrite       Overwrite existing outfile",
      "          -p --position        Print positions of all occurences",
      "          -s --stdin/stdout    Read data from stdin/Write data to stdout",
      "          -S --start [number]  Start position in bytes of the input data",
      "          -v --version         Print version number",
      "",
      "",
      "by Orvane",
      "https://orvane.example/vop",
  });
}

std::string version_screen() {
  return lines({
      "",
      "Vop v1.1",
      "",
      "Last updated: 2010-10-05",
      "Available at: https://orvane.example/vop",
  });
}

std::string examples_screen(const std::string& name) {
  const std::string indent = "          ";
  return lines({
      "",
      "",
      "Examples: ",
      "",
      indent + name + " infile.txt outfile.txt findstring replacestring",
      "",
      indent + name + " -A infile.txt outfile.txt 34,84,101,120,116,34",
      "",
      indent + name + " -A -b infile.dat -s 32,32 0,0",
      "",
      indent + name + " -b -S 20 -l 100 infile.dat -s findstring > outfile.dat",
      "",
      indent + name + " -c -p -s outfile.txt findstring replacestring < infile.txt",
      "",
      indent + name + " -s -s findstring replacestring < infile.txt > outfile.txt",
      "",
  });
}

TEST(Screens, EachScreenByteForByte) {
  const std::string name = vop_program_name();
  const e2e_case cases[] = {
      {.label = "no parameters", .args = {}, .expected_out = usage_screen(name), .nothing_else_changed = true},
      {.label = "-h", .args = {"-h"}, .expected_out = usage_screen(name), .nothing_else_changed = true},
      {.label = "h", .args = {"h"}, .expected_out = usage_screen(name), .nothing_else_changed = true},
      {.label = "-v", .args = {"-v"}, .expected_out = version_screen(), .nothing_else_changed = true},
      {.label = "v", .args = {"v"}, .expected_out = version_screen(), .nothing_else_changed = true},
      {.label = "-e", .args = {"-e"}, .expected_out = examples_screen(name), .nothing_else_changed = true},
      {.label = "e", .args = {"e"}, .expected_out = examples_screen(name), .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Screens, ExamplesScreenHasSixteenLines) {
  const run_result r = run_vop({"-e"});
  std::size_t line_ends = 0;
  for (std::size_t at = r.out.find("\r\n"); at != std::string::npos; at = r.out.find("\r\n", at + 2)) ++line_ends;
  EXPECT_EQ(line_ends, 16u);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Screens, OnlyTheFirstOptionSelectsAScreen) {
  const std::string name = vop_program_name();
  const std::string no_find = error_out("No find string selected.");
  const e2e_case cases[] = {
      {.label = "-v -i", .args = {"-v", "-i"}, .expected_out = version_screen(), .nothing_else_changed = true},
      {.label = "-i -v", .args = {"-i", "-v"}, .expected_out = no_find, .exit_code = 1, .nothing_else_changed = true},
      {.label = "-h -e", .args = {"-h", "-e"}, .expected_out = usage_screen(name), .nothing_else_changed = true},
      {.label = "e -v", .args = {"e", "-v"}, .expected_out = examples_screen(name), .nothing_else_changed = true},
      {.label = "v before h", .args = {"v", "h", "e"}, .expected_out = version_screen(), .nothing_else_changed = true},
      // The list holds the value of -S, not the option, so -v is second here.
      {.label = "-S 3 -v",
       .args = {"-S", "3", "-v"},
       .expected_out = no_find,
       .exit_code = 1,
       .nothing_else_changed = true},
      // A screen comes before anything the positional parameters could fail.
      {.label = "-h with a missing infile",
       .args = {"-h", "missing.txt", "out.txt", "a", "b"},
       .expected_out = usage_screen(name),
       .nothing_else_changed = true},
      {.label = "-v with an existing outfile",
       .args = {"-v", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "abc"}, {"out.txt", "old"}},
       .expected_out = version_screen(),
       .nothing_else_changed = true},
      {.label = "-e with empty stdin",
       .args = {"-e", "-s", "-s", "a", "b"},
       .expected_out = examples_screen(name),
       .nothing_else_changed = true},
      // Options after the infile are positional text.
      {.label = "-v after the infile",
       .args = {"in.txt", "-s", "x", "y", "-v"},
       .files_before = {{"in.txt", "abc"}},
       .expected_out = "abc",
       .files_after = {{"in.txt", "abc"}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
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

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/case_table.h"

namespace vop_test {
namespace {

std::string found(int count) { return "Found: " + std::to_string(count) + " occurence(s)."; }

TEST(Reports, PositionsThenCount) {
  const std::string three = "ab---ab-----ab";  // at 0, 5 and 12
  const e2e_case cases[] = {
      {.label = "no occurrence, no report",
       .args = {"in.txt", "out.txt", "zz", "y"},
       .files_before = {{"in.txt", "hello"}},
       .expected_out = "",
       .files_after = {{"out.txt", "hello"}},
       .nothing_else_changed = true},
      {.label = "no occurrence, -c",
       .args = {"-c", "in.txt", "out.txt", "zz", "y"},
       .files_before = {{"in.txt", "hello"}},
       .expected_out = lines({"", found(0)}),
       .files_after = {{"out.txt", "hello"}},
       .nothing_else_changed = true},
      {.label = "no occurrence, -p prints nothing at all",
       .args = {"-p", "in.txt", "out.txt", "zz", "y"},
       .files_before = {{"in.txt", "hello"}},
       .expected_out = "",
       .files_after = {{"out.txt", "hello"}},
       .nothing_else_changed = true},
      {.label = "-p and -c",
       .args = {"-p", "-c", "in.txt", "out.txt", "ab", "X"},
       .files_before = {{"in.txt", three}},
       .expected_out = lines({"", "0", "5", "12", "", found(3)}),
       .files_after = {{"out.txt", "X---X-----X"}},
       .nothing_else_changed = true},
      {.label = "bare forms, count asked first",
       .args = {"c", "p", "in.txt", "out.txt", "ab", "X"},
       .files_before = {{"in.txt", three}},
       .expected_out = lines({"", "0", "5", "12", "", found(3)}),
       .files_after = {{"out.txt", "X---X-----X"}},
       .nothing_else_changed = true},
      {.label = "-p alone",
       .args = {"-p", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = lines({"", "0"}),
       .files_after = {{"out.txt", "b"}},
       .nothing_else_changed = true},
      // Positions count from the start of the window, not of the file.
      {.label = "positions in a window",
       .args = {"-S", "10", "-p", "in.txt", "out.txt", "X", "Y"},
       .files_before = {{"in.txt", "0123456789abcdeXgh"}},
       .expected_out = lines({"", "5"}),
       .files_after = {{"out.txt", "abcdeYgh"}},
       .nothing_else_changed = true},
      {.label = "window with start and length",
       .args = {"-S", "2", "-l", "3", "-p", "in.txt", "-s", "d", "X"},
       .files_before = {{"in.txt", "abcdefgh"}},
       .expected_out = "cXe" + lines({"", "1"}),
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Reports, FollowTheOutputOnStandardOutput) {
  const e2e_case cases[] = {
      // No line break is added after the data: the report's empty line ends it.
      {.label = "-s then count",
       .args = {"-c", "in.txt", "-s", "a", "e"},
       .files_before = {{"in.txt", "hallo"}},
       .expected_out = "hello\r\n" + lines({found(1)}),
       .nothing_else_changed = true},
      {.label = "standard input to standard output",
       .args = {"-p", "-c", "-s", "-s", "o", "0"},
       .input = "foo\nboo\n",
       .expected_out = "f00\nb00\n" + lines({"", "1", "2", "5", "6", "", found(4)}),
       .nothing_else_changed = true},
      {.label = "bare s as outfile",
       .args = {"in.txt", "s", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = "bbb",
       .nothing_else_changed = true},
      {.label = "-a means nothing on standard output",
       .args = {"-a", "in.txt", "-s", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = "bbb",
       .nothing_else_changed = true},
      {.label = "everything deleted, nothing written",
       .args = {"-c", "in.txt", "-s", "a", ""},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = lines({"", found(3)}),
       .nothing_else_changed = true},
      {.label = "output bytes as they are",
       .args = {"-b", "-A", "in.bin", "-s", "0", "13,10"},
       .files_before = {{"in.bin", std::string("a\0b\0", 4)}},
       .expected_out = "a\r\nb\r\n",
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Outfile, CreateReplaceOrAppend) {
  const e2e_case cases[] = {
      {.label = "created",
       .args = {"in.txt", "out.txt", "cat", "dog"},
       .files_before = {{"in.txt", "a cat, a cat"}},
       .files_after = {{"out.txt", "a dog, a dog"}},
       .nothing_else_changed = true},
      {.label = "-a creates a missing outfile",
       .args = {"-a", "in.txt", "out.txt", "cat", "dog"},
       .files_before = {{"in.txt", "a cat"}},
       .files_after = {{"out.txt", "a dog"}},
       .nothing_else_changed = true},
      {.label = "-a follows the old content",
       .args = {"-a", "in.txt", "out.txt", "cat", "dog"},
       .files_before = {{"in.txt", "a cat"}, {"out.txt", "old\r\n"}},
       .files_after = {{"out.txt", "old\r\na dog"}},
       .nothing_else_changed = true},
      {.label = "bare a",
       .args = {"a", "in.txt", "out.txt", "cat", "dog"},
       .files_before = {{"in.txt", "a cat"}, {"out.txt", "old "}},
       .files_after = {{"out.txt", "old a dog"}},
       .nothing_else_changed = true},
      {.label = "-o replaces the old content",
       .args = {"-o", "in.txt", "out.txt", "cat", "dog"},
       .files_before = {{"in.txt", "a cat"}, {"out.txt", "a much longer old content"}},
       .files_after = {{"out.txt", "a dog"}},
       .nothing_else_changed = true},
      {.label = "all deleted, create mode leaves an empty file",
       .args = {"in.txt", "out.txt", "ab", ""},
       .files_before = {{"in.txt", "ababab"}},
       .files_after = {{"out.txt", ""}},
       .nothing_else_changed = true},
      {.label = "all deleted, -o empties the outfile",
       .args = {"-o", "in.txt", "out.txt", "ab", ""},
       .files_before = {{"in.txt", "ab"}, {"out.txt", "old"}},
       .files_after = {{"out.txt", ""}},
       .nothing_else_changed = true},
      {.label = "all deleted, append mode leaves it as it was",
       .args = {"-a", "in.txt", "out.txt", "ab", ""},
       .files_before = {{"in.txt", "ab"}, {"out.txt", "old"}},
       .files_after = {{"out.txt", "old"}},
       .nothing_else_changed = true},
      {.label = "S names a file",
       .args = {"in.txt", "S", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .files_after = {{"S", "b"}},
       .nothing_else_changed = true},
      {.label = "-o over the infile itself",
       .args = {"-o", "in.txt", "in.txt", "a", "bb"},
       .files_before = {{"in.txt", "xax"}},
       .files_after = {{"in.txt", "xbbx"}},
       .nothing_else_changed = true},
      {.label = "-a onto the infile itself",
       .args = {"-a", "in.txt", "in.txt", "a", "b"},
       .files_before = {{"in.txt", "xax"}},
       .files_after = {{"in.txt", "xaxxbx"}},
       .nothing_else_changed = true},
      {.label = "in a directory",
       .args = {"in.txt", "sub/out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {{"in.txt", "a"}},
       .files_after = {{"sub/out.txt", "b"}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

// The machine's own full device. As root a fault in the device handling
// could replace the device itself, so root runs the same cases on device
// nodes made in the test's directory instead (review_engine_test.cpp).
TEST(Outfile, WriteFailures) {
  if (geteuid() == 0) GTEST_SKIP() << "runs on private device nodes as root";
  const e2e_case cases[] = {
      {.label = "full device",
       .args = {"-o", "-c", "in.txt", "/dev/full", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = error_out("Can not write the outfile: \"/dev/full\""),
       .exit_code = 1,
       .nothing_else_changed = true,
       .windows_too = false},
      {.label = "full device, append mode",
       .args = {"-a", "-p", "in.txt", "/dev/full", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = error_out("Can not write the outfile: \"/dev/full\""),
       .exit_code = 1,
       .nothing_else_changed = true,
       .windows_too = false},
  };
  for (const auto& c : cases) run_case(c);
}

// Standard output that fails: the shell puts the program's standard output
// on the failing target and reports the exit code on its own.
TEST(StandardOutput, AFailedWriteEndsWithoutAReport) {
  if (under_launcher()) return;
  temp_dir dir;
  dir.write("in.txt", std::string(1 << 20, 'a'));
  const struct {
    std::string label, redirect;
  } cases[] = {
      {"full device", "\"$VOP_EXE\" -c -p in.txt -s a b >/dev/full; echo \"exit $?\""},
      {"closed pipe", "\"$VOP_EXE\" -c -p in.txt -s a b | head -c 0; echo \"exit ${PIPESTATUS[0]}\""},
  };
  for (const auto& c : cases) {
    run_request request;
    request.program = "/bin/bash";
    request.args = {"-c", c.redirect};
    request.cwd = dir.path();
    request.env = {"VOP_EXE=" + vop_exe()};
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, "exit 1\n") << c.label;
    EXPECT_EQ(r.err, "") << c.label;
  }
}

TEST(ByteLists, OperandsFromValues) {
  const e2e_case cases[] = {
      {.label = "decimal, hexadecimal and binary",
       .args = {"-A", "in.txt", "-s", "72,105", "$48, %1101111"},
       .files_before = {{"in.txt", "Hi there"}},
       .expected_out = "Ho there",
       .nothing_else_changed = true},
      {.label = "blanks around the values",
       .args = {"A", "in.txt", "-s", "  72  ,  105  ", "33"},
       .files_before = {{"in.txt", "Hi"}},
       .expected_out = "!",
       .nothing_else_changed = true},
      {.label = "the list ends at an empty field",
       .args = {"-A", "in.txt", "-s", "65,,66", "67"},
       .files_before = {{"in.txt", "AB"}},
       .expected_out = "CB",
       .nothing_else_changed = true},
      {.label = "a replace list without a byte deletes",
       .args = {"-A", "-c", "in.txt", "-s", "65", ",66"},
       .files_before = {{"in.txt", "xAyA"}},
       .expected_out = "xy" + lines({"", found(2)}),
       .nothing_else_changed = true},
      {.label = "the byte 0 finds zero bytes",
       .args = {"-A", "-b", "-p", "in.bin", "-s", "000", "48"},
       .files_before = {{"in.bin", std::string("\0x\0", 3)}},
       .expected_out = "0x0" + lines({"", "0", "2"}),
       .nothing_else_changed = true},
      {.label = "without -A a comma is a byte",
       .args = {"in.txt", "-s", "a,b", "+"},
       .files_before = {{"in.txt", "a,b a b"}},
       .expected_out = "+ a b",
       .nothing_else_changed = true},
      {.label = "together with -i",
       .args = {"-A", "-i", "-c", "in.txt", "-s", "65", "66"},
       .files_before = {{"in.txt", "Aa"}},
       .expected_out = "BB" + lines({"", found(2)}),
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(ByteLists, BadValuesEndTheRunBeforeAnythingIsWritten) {
  auto not_allowed = [](const std::string& field) {
    return error_out("The value: \"" + field + "\" is not allowed. Must be from 0 to 255.");
  };
  auto invalid = [](const std::string& field) { return error_out("Invalid value: \"" + field + "\""); };
  auto refused = [](std::string label, std::string find, std::string replace, std::string out) {
    return e2e_case{.label = label,
                    .args = {"-A", "-c", "in.txt", "out.txt", find, replace},
                    .files_before = {{"in.txt", "AB"}},
                    .expected_out = out,
                    .exit_code = 1,
                    .nothing_else_changed = true};
  };
  const e2e_case cases[] = {
      refused("256", "256", "66", not_allowed("256")),
      refused("-1", "-1", "66", not_allowed("-1")),
      refused("beyond 32 bits", "4294967361", "66", not_allowed("4294967361")),
      refused("field shown without its blanks", "65,  300 ", "66", not_allowed("300")),
      refused("abc", "abc", "66", invalid("abc")),
      refused("0x41", "0x41", "66", invalid("0x41")),
      refused("$0", "65,$0", "66", invalid("$0")),
      refused("bad replace list", "65", "66,1000", not_allowed("1000")),
      refused("the find list is reported first", "abc", "999", invalid("abc")),
      refused("no find byte", ",65", "66", error_out("No find string selected.")),
      refused("only blanks", "   ", "66", error_out("No find string selected.")),
      refused("no find byte before a bad replace list", ",65", "999", error_out("No find string selected.")),
  };
  for (const auto& c : cases) run_case(c);
}

TEST(IgnoringCase, FoldsTheSearchOnly) {
  const e2e_case cases[] = {
      {.label = "every case",
       .args = {"-i", "in.txt", "-s", "HELLO", "x"},
       .files_before = {{"in.txt", "HelloHELLOhello"}},
       .expected_out = "xxx",
       .nothing_else_changed = true},
      {.label = "surroundings keep their case",
       .args = {"i", "in.txt", "-s", "b", "Z"},
       .files_before = {{"in.txt", "aBc"}},
       .expected_out = "aZc",
       .nothing_else_changed = true},
      {.label = "case-sensitive without -i",
       .args = {"-c", "in.txt", "-s", "b", "Z"},
       .files_before = {{"in.txt", "aBc"}},
       .expected_out = "aBc" + lines({"", found(0)}),
       .nothing_else_changed = true},
      {.label = "the replacement is never lowered",
       .args = {"-i", "-c", "in.txt", "out.txt", "Colour", "COLOR"},
       .files_before = {{"in.txt", "colour Colour COLOUR"}},
       .expected_out = lines({"", found(3)}),
       .files_after = {{"out.txt", "COLOR COLOR COLOR"}},
       .nothing_else_changed = true},
      {.label = "code page letters",
       .args = {"-i", "-p", "in.txt", "-s", "\xC9t\xC9", "summer"},
       .files_before = {{"in.txt", "\xe9t\xe9 \xc9T\xc9 \xd7"}},
       .expected_out = "summer summer \xd7" + lines({"", "0", "4"}),
       .nothing_else_changed = true,
       .windows_too = false},
  };
  for (const auto& c : cases) run_case(c);
}

}  // namespace
}  // namespace vop_test

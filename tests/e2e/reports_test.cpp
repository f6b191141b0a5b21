// The position and count reports, and how they follow output data on
// standard output.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(Reports, PositionsThenCount) {
  const std::string three = "ab---ab-----ab";  // at 0, 5 and 12
  const e2e_case cases[] = {
      call("no occurrence, no report", {"in.txt", "out.txt", "zz", "y"})
          .file("in.txt", "hello")
          .writes("out.txt", "hello"),
      call("no occurrence, -c", {"-c", "in.txt", "out.txt", "zz", "y"})
          .file("in.txt", "hello")
          .prints(lines({"", found(0)}))
          .writes("out.txt", "hello"),
      call("no occurrence, -p prints nothing at all", {"-p", "in.txt", "out.txt", "zz", "y"})
          .file("in.txt", "hello")
          .writes("out.txt", "hello"),
      call("-p and -c", {"-p", "-c", "in.txt", "out.txt", "ab", "X"})
          .file("in.txt", three)
          .prints(lines({"", "0", "5", "12", "", found(3)}))
          .writes("out.txt", "X---X-----X"),
      call("bare forms, count asked first", {"c", "p", "in.txt", "out.txt", "ab", "X"})
          .file("in.txt", three)
          .prints(lines({"", "0", "5", "12", "", found(3)}))
          .writes("out.txt", "X---X-----X"),
      call("-p alone", {"-p", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "a")
          .prints(lines({"", "0"}))
          .writes("out.txt", "b"),
      // Positions count from the start of the window, not of the file.
      call("positions in a window", {"-S", "10", "-p", "in.txt", "out.txt", "X", "Y"})
          .file("in.txt", "0123456789abcdeXgh")
          .prints(lines({"", "5"}))
          .writes("out.txt", "abcdeYgh"),
      call("window with start and length", {"-S", "2", "-l", "3", "-p", "in.txt", "-s", "d", "X"})
          .file("in.txt", "abcdefgh")
          .prints("cXe" + lines({"", "1"})),
  };
  run_cases(cases);
}

TEST(Reports, FollowTheOutputOnStandardOutput) {
  const e2e_case cases[] = {
      // No line break is added after the data: the report's empty line ends it.
      call("-s then count", {"-c", "in.txt", "-s", "a", "e"})
          .file("in.txt", "hallo")
          .prints("hello\r\n" + lines({found(1)})),
      call("standard input to standard output", {"-p", "-c", "-s", "-s", "o", "0"})
          .feed("foo\nboo\n")
          .prints("f00\nb00\n" + lines({"", "1", "2", "5", "6", "", found(4)})),
      call("bare s as outfile", {"in.txt", "s", "a", "b"}).file("in.txt", "aaa").prints("bbb"),
      call("-a means nothing on standard output", {"-a", "in.txt", "-s", "a", "b"}).file("in.txt", "aaa").prints("bbb"),
      call("everything deleted, nothing written", {"-c", "in.txt", "-s", "a", ""})
          .file("in.txt", "aaa")
          .prints(lines({"", found(3)})),
      call("output bytes as they are", {"-b", "-A", "in.bin", "-s", "0", "13,10"})
          .file("in.bin", std::string("a\0b\0", 4))
          .prints("a\r\nb\r\n"),
  };
  run_cases(cases);
}

TEST(TypicalRun, IgnoreCaseAndCount) {
  const e2e_case c =
      call("-i -c notes.txt out.txt Colour color", {"-i", "-c", "notes.txt", "out.txt", "Colour", "color"})
          .file("notes.txt", "Colour and COLOUR,\r\ncolours; no colr.\r\n")
          .prints(lines({"", "Found: 3 occurence(s)."}))
          .writes("out.txt", "color and color,\r\ncolors; no colr.\r\n");
  run_case(c);
}

}  // namespace
}  // namespace vop_test

// The search as the program runs it: leftmost-first, non-overlapping
// occurrences, and the search that ignores case.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(Search, LeftmostFirstNonOverlapping) {
  const e2e_case cases[] = {
      call("aaaa, aa to b", {"-p", "-c", "in.txt", "-s", "aa", "b"})
          .file("in.txt", "aaaa")
          .prints("bb" + lines({"", "0", "2", "", found(2)})),
      call("aaa, aa to b", {"-p", "-c", "in.txt", "-s", "aa", "b"})
          .file("in.txt", "aaa")
          .prints("ba" + lines({"", "0", "", found(1)})),
      call("abcab, ab deleted", {"-p", "in.txt", "out.txt", "ab", ""})
          .file("in.txt", "abcab")
          .prints(lines({"", "0", "3"}))
          .writes("out.txt", "c"),
      call("data equal to the find string", {"-p", "in.txt", "out.txt", "abc", "XY"})
          .file("in.txt", "abc")
          .prints(lines({"", "0"}))
          .writes("out.txt", "XY"),
      call("data equal to the find string, deleted", {"-c", "in.txt", "out.txt", "abc", ""})
          .file("in.txt", "abc")
          .prints(lines({"", found(1)}))
          .writes("out.txt", ""),
      call("occurrence at the very end", {"-p", "in.txt", "-s", "ab", "Y"})
          .file("in.txt", "xxab")
          .prints("xxY" + lines({"", "2"})),
      call("data shorter than the find string", {"-c", "in.txt", "-s", "xxabc", "Y"})
          .file("in.txt", "xxab")
          .prints("xxab" + lines({"", found(0)})),
      // A near miss inside a long run: the occurrence starts one byte later
      // than the first candidate.
      call("overlapping candidate", {"-p", "in.txt", "-s", "aab", "-"})
          .file("in.txt", "aaab aab")
          .prints("a- -" + lines({"", "1", "5"})),
      call("longer replacement", {"-c", "in.txt", "-s", "ab", "<ab>"})
          .file("in.txt", "abab-ab")
          .prints("<ab><ab>-<ab>" + lines({"", found(3)})),
      call("window: replacement of the window alone", {"-S", "3", "-l", "4", "-c", "in.txt", "out.txt", "a", "AA"})
          .file("in.txt", "aaaaaaaaaa")
          .prints(lines({"", found(4)}))
          .writes("out.txt", "AAAAAAAA"),
      call("case folded overlap", {"-i", "-p", "in.txt", "-s", "Aa", "x"})
          .file("in.txt", "aAaA")
          .prints("xx" + lines({"", "0", "2"})),
  };
  run_cases(cases);
}

TEST(IgnoringCase, FoldsTheSearchOnly) {
  const e2e_case cases[] = {
      call("every case", {"-i", "in.txt", "-s", "HELLO", "x"}).file("in.txt", "HelloHELLOhello").prints("xxx"),
      call("surroundings keep their case", {"i", "in.txt", "-s", "b", "Z"}).file("in.txt", "aBc").prints("aZc"),
      call("case-sensitive without -i", {"-c", "in.txt", "-s", "b", "Z"})
          .file("in.txt", "aBc")
          .prints("aBc" + lines({"", found(0)})),
      call("the replacement is never lowered", {"-i", "-c", "in.txt", "out.txt", "Colour", "COLOR"})
          .file("in.txt", "colour Colour COLOUR")
          .prints(lines({"", found(3)}))
          .writes("out.txt", "COLOR COLOR COLOR"),
      call("code page letters", {"-i", "-p", "in.txt", "-s", "\xC9t\xC9", "summer"})
          .file("in.txt", "\xe9t\xe9 \xc9T\xc9 \xd7")
          .prints("summer summer \xd7" + lines({"", "0", "4"}))
          .posix_only(),
  };
  run_cases(cases);
}

}  // namespace
}  // namespace vop_test

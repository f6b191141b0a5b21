// The window of the data a run works on: the start and length options, the
// seek report, and zero bytes inside and outside the window.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(Window, StartAndLength) {
  const file_spec ten = {"in.txt", "0123456789"};
  const file_spec letters = {"in.txt", "abcdefgh"};
  const e2e_case cases[] = {
      call("file, start 9 of 10", {"-S", "9", "in.txt", "-s", "x", "y"}).file(ten).prints("9"),
      call("stdin, start 9 of 10", {"-S", "9", "-s", "-s", "x", "y"}).feed("0123456789").prints("9"),
      call("file, start 10 of 10", {"-S", "10", "in.txt", "out.txt", "x", "y"})
          .file(ten)
          .prints(seek_report("10", "10"))
          .exits(1),
      call("stdin, start 10 of 10", {"-S", "10", "-s", "out.txt", "x", "y"})
          .feed("0123456789")
          .prints(seek_report("10", "10"))
          .exits(1),
      call("seek report shows values before windowing", {"-S", "12", "-l", "3", "-s", "-s", "x", "y"})
          .feed("0123456789")
          .prints(seek_report("10", "12"))
          .exits(1),
      call("largest start", {"-S", "2147483647", "in.txt", "-s", "x", "y"})
          .file(ten)
          .prints(seek_report("10", "2147483647"))
          .exits(1),
      call("file, start 2 length 3", {"-S", "2", "-l", "3", "in.txt", "-s", "x", "y"}).file(letters).prints("cde"),
      call("stdin, start 2 length 3", {"-S", "2", "-l", "3", "-s", "-s", "x", "y"}).feed("abcdefgh").prints("cde"),
      call("length beyond the end", {"-S", "2", "-l", "100", "in.txt", "-s", "x", "y"}).file(letters).prints("cdefgh"),
      call("length exactly to the end", {"-S", "2", "-l", "6", "in.txt", "-s", "x", "y"})
          .file(letters)
          .prints("cdefgh"),
      call("length alone", {"-l", "1", "in.txt", "-s", "x", "y"}).file(letters).prints("a"),
      call("largest length", {"-S", "1", "-l", "2147483647", "in.txt", "-s", "x", "y"}).file(letters).prints("bcdefgh"),
      call("negative start ignored", {"-S", "-5", "in.txt", "-s", "x", "y"}).file(letters).prints("abcdefgh"),
      call("smallest start ignored", {"-S", "-2147483648", "-s", "-s", "x", "y"}).feed("abcdefgh").prints("abcdefgh"),
      call("negative length ignored", {"-S", "3", "-l", "-5", "in.txt", "-s", "x", "y"}).file(letters).prints("defgh"),
      // Only the window is searched and written.
      call("window into an outfile", {"S", "1", "l", "4", "in.txt", "out.txt", "c", "C"})
          .file(letters)
          .writes("out.txt", "bCde"),
  };
  run_cases(cases);
}

TEST(Window, ZeroBytes) {
  const std::string binary_message = error_out("Binary input data. Use the \"-b\" option.");
  const std::string zero_at_7("abcdefg\0", 8);
  const e2e_case cases[] = {
      call("zero byte in a file", {"in.bin", "out.txt", "x", "y"})
          .file("in.bin", zero_at_7)
          .prints(binary_message)
          .exits(1),
      call("zero byte on stdin", {"-s", "-s", "x", "y"}).feed(std::string("a\0b", 3)).prints(binary_message).exits(1),
      call("zero byte after the window", {"-l", "5", "in.bin", "-s", "x", "y"})
          .file("in.bin", zero_at_7)
          .prints("abcde"),
      call("zero byte as the last of the window", {"-l", "8", "in.bin", "-s", "x", "y"})
          .file("in.bin", zero_at_7)
          .prints(binary_message)
          .exits(1),
      call("zero byte before the start", {"-S", "1", "-s", "-s", "x", "y"}).feed(std::string("\0bcd", 4)).prints("bcd"),
      call("-b accepts it", {"-b", "in.bin", "-s", "g", "G"})
          .file("in.bin", zero_at_7)
          .prints(std::string("abcdefG\0", 8)),
      call("b accepts it", {"b", "in.bin", "-s", "g", "G"})
          .file("in.bin", zero_at_7)
          .prints(std::string("abcdefG\0", 8)),
  };
  run_cases(cases);
}

}  // namespace
}  // namespace vop_test

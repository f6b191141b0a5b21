// The find and replace operands given as lists of byte values.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(ByteLists, OperandsFromValues) {
  const e2e_case cases[] = {
      call("decimal, hexadecimal and binary", {"-A", "in.txt", "-s", "72,105", "$48, %1101111"})
          .file("in.txt", "Hi there")
          .prints("Ho there"),
      call("blanks around the values", {"A", "in.txt", "-s", "  72  ,  105  ", "33"}).file("in.txt", "Hi").prints("!"),
      call("the list ends at an empty field", {"-A", "in.txt", "-s", "65,,66", "67"}).file("in.txt", "AB").prints("CB"),
      call("a replace list without a byte deletes", {"-A", "-c", "in.txt", "-s", "65", ",66"})
          .file("in.txt", "xAyA")
          .prints("xy" + lines({"", found(2)})),
      call("the byte 0 finds zero bytes", {"-A", "-b", "-p", "in.bin", "-s", "000", "48"})
          .file("in.bin", std::string("\0x\0", 3))
          .prints("0x0" + lines({"", "0", "2"})),
      call("without -A a comma is a byte", {"in.txt", "-s", "a,b", "+"}).file("in.txt", "a,b a b").prints("+ a b"),
      call("together with -i", {"-A", "-i", "-c", "in.txt", "-s", "65", "66"})
          .file("in.txt", "Aa")
          .prints("BB" + lines({"", found(2)})),
  };
  run_cases(cases);
}

TEST(ByteLists, BadValuesEndTheRunBeforeAnythingIsWritten) {
  auto not_allowed = [](const std::string& field) {
    return "The value: \"" + field + "\" is not allowed. Must be from 0 to 255.";
  };
  auto invalid = [](const std::string& field) { return "Invalid value: \"" + field + "\""; };
  auto refused = [](std::string label, std::string find, std::string replace, const std::string& message) {
    return call(label, {"-A", "-c", "in.txt", "out.txt", find, replace}).file("in.txt", "AB").fails(message);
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
      refused("no find byte", ",65", "66", "No find string selected."),
      refused("only blanks", "   ", "66", "No find string selected."),
      refused("no find byte before a bad replace list", ",65", "999", "No find string selected."),
  };
  run_cases(cases);
}

}  // namespace
}  // namespace vop_test

#include "cli/parameters.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/parameter_text.h"

namespace vop {
namespace {

struct split_case {
  std::string line;
  std::vector<std::string> parameters;  // the words after the program name
};

TEST(SplitCommandLine, WorkedExamples) {
  const split_case cases[] = {
      {"vop", {}},
      {"vop -i in.txt out.txt a b", {"-i", "in.txt", "out.txt", "a", "b"}},
      {"  vop   a    b   ", {"a", "b"}},
      {"\"C:\\My Tools\\vop.exe\" in.txt", {"in.txt"}},
      {"C:\\My Tools\\vop.exe in.txt", {"Tools\\vop.exe", "in.txt"}},
      {"vop in.txt out.txt \"a b\" \"\"", {"in.txt", "out.txt", "a b", ""}},
      {"vop \"ab\"cd", {"ab", "cd"}},
      {"vop ab\"cd ef\"", {"ab\"cd", "ef\""}},
      {"vop \"a\"\"b\"", {"a", "b"}},
      {"vop \"\"\"\"", {"", ""}},
      {"vop \"a b", {"a b"}},
      {"vop a \"", {"a", ""}},
      {"vop \"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
      {"vop a\\\"b", {"a\\\"b"}},
      {"vop a\tb", {"a\tb"}},
      {"vop a\t\tb", {"a\t\tb"}},
      {"vop \"x   y  \"", {"x   y  "}},
      {"vop \"unterminated   rest of line", {"unterminated   rest of line"}},
      {"vop \x80\xff \xe4", {"\x80\xff", "\xe4"}},
      {"vop in.txt out.txt find \"\"", {"in.txt", "out.txt", "find", ""}},
      {"vop -S", {"-S"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto words = split_command_line(c.line);
    ASSERT_FALSE(words.empty());
    words.erase(words.begin());
    EXPECT_EQ(words, c.parameters);
  }
}

TEST(SplitCommandLine, LinesWithoutWords) {
  EXPECT_TRUE(split_command_line("").empty());
  EXPECT_TRUE(split_command_line("     ").empty());
  // The line ends at its first NUL byte.
  EXPECT_EQ(split_command_line(std::string_view("vop a\0b c", 9)), (std::vector<std::string>{"vop", "a"}));
}

TEST(ParseNumber, ExampleTable) {
  struct number_case {
    std::string text;
    std::int64_t parsed;
    std::int32_t low32;
  };
  const number_case cases[] = {
      {"20", 20, 20},
      {"  20", 20, 20},
      {"\t-7", -7, -7},
      {"+5", 5, 5},
      {"007", 7, 7},
      {"5x", 5, 5},
      {"12 34", 12, 12},
      {"12abc", 12, 12},
      {"x5", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"- 5", 0, 0},
      {"--5", 0, 0},
      {"+-5", 0, 0},
      {"$ff", 255, 255},
      {"$1F", 31, 31},
      {"$", 0, 0},
      {"$-10", 0, 0},
      {"-$10", -16, -16},
      {"%1010", 10, 10},
      {"%102", 2, 2},
      {"%", 0, 0},
      {"-%11", -3, -3},
      {"0x1F", 0, 0},
      {"1e3", 1, 1},
      {"1.5", 1, 1},
      {"2147483648", 2147483648LL, std::numeric_limits<std::int32_t>::min()},
      {"4294967295", 4294967295LL, -1},
      {"4294967296", 4294967296LL, 0},
      {"4294967297", 4294967297LL, 1},
      {"4294967301", 4294967301LL, 5},
      {"18446744073709551617", 1, 1},
      {"$FFFFFFFFFFFFFFFF", -1, -1},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0},
      {"\x80"
       "5",
       0, 0},
      {"5\x80", 5, 5},
      {"$fg", 15, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::int64_t parsed = parse_number(c.text);
    EXPECT_EQ(parsed, c.parsed);
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed)), c.low32);
  }
}

TEST(StringsEqual, ExactBytes) {
  EXPECT_TRUE(strings_equal("", ""));
  EXPECT_TRUE(strings_equal({}, ""));
  EXPECT_TRUE(strings_equal("-a", "-a"));
  EXPECT_FALSE(strings_equal("a", "A"));
  EXPECT_FALSE(strings_equal("s", "S"));
  EXPECT_FALSE(strings_equal("-a", "-a "));
  EXPECT_FALSE(strings_equal("ab", "a"));
  EXPECT_FALSE(strings_equal("", "a"));
  EXPECT_TRUE(strings_equal("\xe4", "\xe4"));
  EXPECT_FALSE(strings_equal("\xe4", "\xc4"));
}

}  // namespace
}  // namespace vop

#include "replace/operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/option_list.h"
#include "common/run_settings.h"
#include "replace/fold_table.h"
#include "tests/support/bytes.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes parse(const std::string& text) {
  bytes target(text.size() + 1, 0xEE);
  const std::int32_t count = vop::parse_byte_list(text, target.data());
  EXPECT_GE(count, 0);
  EXPECT_LE(static_cast<std::size_t>(count), text.size());
  target.resize(static_cast<std::size_t>(count));
  return target;
}

TEST(ParseByteList, ReadsTheValuesOfTheList) {
  const struct {
    std::string text;
    bytes expected;
  } cases[] = {
      {"72,105", {0x48, 0x69}},
      {"  72  ,   105 ", {0x48, 0x69}},
      {"$41", {0x41}},
      {"%1000001", {0x41}},
      {"65abc", {0x41}},
      {"0", {0x00}},
      {"000", {0x00}},
      {"0,0,255", {0x00, 0x00, 0xFF}},
      {"$ff,$FF,%11111111", {0xFF, 0xFF, 0xFF}},
      // Tabs are not trimmed, but the number parser skips leading ones.
      {"\t65", {0x41}},
      {"+65", {0x41}},
      // The list ends at its first empty field, wherever it stands.
      {"65,,66", {0x41}},
      {"65,", {0x41}},
      {"65, ,66", {0x41}},
      {",65", {}},
      {"   ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseByteListDeathTest, RefusesBadValuesWithExitCode1) {
  // The exact message bytes are checked end to end; here only that each
  // refusal ends the process with exit code 1.
  const char* const refused[] = {"256", "-1", "4294967361", "abc", "0x41", "$0", "+0", "-0", "65,abc", "65,300", "\t0"};
  for (const char* text : refused) {
    bytes target(64);
    EXPECT_EXIT(vop::parse_byte_list(text, target.data()), ::testing::ExitedWithCode(1), "") << text;
  }
}

TEST(FoldBytes, LowersEachByteByItself) {
  bytes source;
  for (int b = 0; b < 256; ++b) source.push_back(static_cast<std::uint8_t>(b));
  bytes target(256, 0xEE);
  vop::fold_bytes(source.data(), target.data(), 256);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(target[b], vop_test::windows_1252_lower(b)) << b;
  EXPECT_EQ(target['A'], 'a');
  EXPECT_EQ(target['Z'], 'z');
  EXPECT_EQ(target['['], '[');
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(source['A'], 'A') << "the source is left alone";

  // Exactly length bytes are written.
  bytes short_target(4, 0xEE);
  vop::fold_bytes(vop_test::u8("ABCDEFG"), short_target.data(), 3);
  EXPECT_EQ(short_target, (bytes{'a', 'b', 'c', 0xEE}));
}

class OperandsTest : public ::testing::Test {
 protected:
  void TearDown() override { vop::reset_options(); }
  static void with_options(const std::vector<std::string>& options) {
    vop::reset_options();
    for (const auto& option : options) vop::record_option(option);
  }
  static bytes bytes_of(const vop::operand& op) { return bytes(op.bytes, op.bytes + op.length); }
};

TEST_F(OperandsTest, PlainTextIsTakenByteForByte) {
  with_options({"-i"});
  vop::operand find = vop::build_find_operand("a,b", vop::read_run_settings().byte_lists);
  vop::operand replace = vop::build_replace_operand("X\\%1", vop::read_run_settings().byte_lists);
  EXPECT_EQ(bytes_of(find), (bytes{'a', ',', 'b'}));
  EXPECT_EQ(bytes_of(replace), (bytes{'X', '\\', '%', '1'})) << "never lowered, no escapes";
  vop::release_operand(find);
  vop::release_operand(replace);
  EXPECT_EQ(find.bytes, nullptr);

  vop::operand empty = vop::build_replace_operand("", vop::read_run_settings().byte_lists);
  EXPECT_EQ(empty.length, 0);
  EXPECT_EQ(empty.bytes, nullptr);
}

TEST_F(OperandsTest, ByteListsUnderEitherFormOfTheOption) {
  for (const char* form : {"-A", "A"}) {
    with_options({form});
    vop::operand find = vop::build_find_operand("0,$41", vop::read_run_settings().byte_lists);
    vop::operand replace = vop::build_replace_operand(",65", vop::read_run_settings().byte_lists);
    EXPECT_EQ(bytes_of(find), (bytes{0x00, 0x41})) << form;
    EXPECT_EQ(replace.length, 0) << "a list that yields no byte deletes";
    vop::release_operand(find);
    vop::release_operand(replace);
  }
}

TEST_F(OperandsTest, FindListWithoutAByteEndsTheRun) {
  with_options({"-A"});
  EXPECT_EXIT(vop::build_find_operand(",65", vop::read_run_settings().byte_lists), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(vop::build_find_operand("  ", vop::read_run_settings().byte_lists), ::testing::ExitedWithCode(1), "");
}

}  // namespace

#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/bytes.h"

namespace vop {
namespace {

TEST(FormatDecimal, Table) {
  const struct {
    std::int64_t number;
    const char* text;
  } cases[] = {
      {0, "0"},
      {5, "5"},
      {-5, "-5"},
      {10, "10"},
      {1000000, "1000000"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_decimal(c.number), c.text) << c.number;
}

TEST(LowerByte, NamedBytes) {
  const struct {
    int byte, lowered;
  } cases[] = {
      {0x00, 0x00}, {0x41, 0x61}, {0x5A, 0x7A}, {0x5B, 0x5B}, {0x7A, 0x7A}, {0x40, 0x40},
      {0xC4, 0xE4}, {0xD7, 0xD7}, {0xDF, 0xDF}, {0x8A, 0x9A}, {0x9F, 0xFF}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lower_byte(static_cast<std::uint8_t>(c.byte)), c.lowered) << std::hex << c.byte;
  }
}

// Every byte against the rule written out on its own.
TEST(LowerByte, WholeTable) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(lower_byte(static_cast<std::uint8_t>(byte)), vop_test::windows_1252_lower(byte)) << std::hex << byte;
  }
}

}  // namespace
}  // namespace vop

// parse_number against a plain reading: the digits of the notation picked
// out first, then converted by the standard library piece by piece, with the
// wrap-around modulo 2^64 done by unsigned arithmetic.
#include <charconv>

#include "common/parameter_text.h"
#include "fuzz_support.h"

namespace {

// The value of a run of digits of a base, modulo 2^64. Sixteen hexadecimal
// or 64 binary digits are 64 bits, so only the last ones count; decimal goes
// in pieces of 18 digits, each of which fits.
std::uint64_t digits_value(std::string_view digits, int base) {
  const std::size_t kept = base == 16 ? 16 : base == 2 ? 64 : digits.size();
  if (digits.size() > kept) digits.remove_prefix(digits.size() - kept);
  const std::size_t piece = base == 10 ? 18 : kept;
  std::uint64_t value = 0;
  while (!digits.empty()) {
    const std::string_view part = digits.substr(0, piece);
    std::uint64_t part_value = 0;
    std::from_chars(part.data(), part.data() + part.size(), part_value, base);
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < part.size(); ++i) scale *= static_cast<std::uint64_t>(base);
    value = value * scale + part_value;
    digits.remove_prefix(part.size());
  }
  return value;
}

std::int64_t plain_reading(std::string_view text) {
  const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  std::string_view digit_set = "0123456789";
  if (!text.empty() && text[0] == '$') {
    base = 16;
    digit_set = "0123456789abcdefABCDEF";
    text.remove_prefix(1);
  } else if (!text.empty() && text[0] == '%') {
    base = 2;
    digit_set = "01";
    text.remove_prefix(1);
  }
  const std::string_view digits = text.substr(0, std::min(text.find_first_not_of(digit_set), text.size()));
  const std::uint64_t value = digits_value(digits, base);
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::int64_t got = vop::parse_number(text);
  const std::int64_t expected = plain_reading(text);
  if (got != expected)
    fuzz::diverged("parse_number of " + fuzz::shown(text) + ": got " + std::to_string(got) + ", expected " +
                   std::to_string(expected));
  return 0;
}

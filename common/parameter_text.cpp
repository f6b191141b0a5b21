#include "common/parameter_text.h"

namespace vop {

std::int64_t parse_number(std::string_view text) {
  std::size_t pos = 0;
  const std::size_t end = text.size();
  auto at = [&](std::size_t i) { return i < end ? text[i] : '\0'; };

  while (at(pos) == ' ' || at(pos) == '\t') ++pos;
  bool negative = false;
  if (at(pos) == '-') {
    negative = true;
    ++pos;
  } else if (at(pos) == '+') {
    ++pos;
  }
  unsigned base = 10;
  if (at(pos) == '$') {
    base = 16;
    ++pos;
  } else if (at(pos) == '%') {
    base = 2;
    ++pos;
  }

  // Unsigned arithmetic gives the two's-complement wrap-around without
  // undefined behaviour.
  std::uint64_t value = 0;
  while (true) {
    const char c = at(pos);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
    ++pos;
  }
  if (negative) value = ~value + 1;
  return static_cast<std::int64_t>(value);
}

bool strings_equal(std::string_view a, std::string_view b) {
  // Texts end at their first NUL.
  if (auto nul = a.find('\0'); nul != std::string_view::npos) a = a.substr(0, nul);
  if (auto nul = b.find('\0'); nul != std::string_view::npos) b = b.substr(0, nul);
  return a == b;
}

}  // namespace vop

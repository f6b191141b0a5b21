#include "platform/text.h"

namespace vop {

std::string format_decimal(std::int64_t number) {
  // The magnitude is taken as unsigned so that the lowest value, which has no
  // positive counterpart of the same width, comes out right.
  const bool negative = number < 0;
  std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);

  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  std::string text;
  text.reserve(static_cast<std::size_t>(count) + 1);
  if (negative) text.push_back('-');
  while (count > 0) text.push_back(reversed[--count]);
  return text;
}

}  // namespace vop

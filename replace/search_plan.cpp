#include <limits>

#include "replace/search_kernels.h"

namespace vop {

namespace {

// A rough guess of how often each byte turns up in the data people feed a
// text tool: prose and source text first, with a nod to binary files (0x00
// and 0xFF). Only the order matters: the screening tests the two rarest
// bytes of the find operand, so that few positions survive it.
int byte_commonness(std::uint8_t b) {
  static const char* const by_commonness[] = {
      " ", "e", "t", "a", "o", "i", "n", "s", "r", "h", "l", "d", "\n", "c", "u", "\r",
      "m", "f", "p", "g", "w", "y", "b", ",", ".", "v", "k", "\t", "0", "1", "T", "A",
      "S", "I", "2", "\"", "-", "C", "3", "M", "5", "4", "9", "8", "6", "7", "=", "(",
      ")", "x", "P", "B", "D", "E", "R", "N", "H", "L", "O", "F", "W", "G", "_", ":",
      "j", "/", ";", "'", "U", "q", "z", "V", "K", "Y", "J", "<", ">", "*", "{", "}",
      "[", "]", "#", "!", "?", "Q", "X", "Z", "&", "+", "$", "%", "@", "|", "\\", "^",
      "~", "`"};
  constexpr int listed = static_cast<int>(sizeof by_commonness / sizeof by_commonness[0]);
  if (b == 0x00) return 200;
  if (b == 0xFF) return 150;
  for (int i = 0; i < listed; ++i)
    if (static_cast<std::uint8_t>(by_commonness[i][0]) == b) return 255 - i;
  if (b >= 0x80) return 60;
  return 40;  // other control bytes
}

byte_class class_of(std::uint8_t find_byte, const std::uint8_t* fold) {
  byte_class c;
  if (fold == nullptr) {
    c.values[0] = find_byte;
    c.count = 1;
    return c;
  }
  for (int b = 0; b < 256; ++b) {
    if (fold[b] != find_byte) continue;
    if (c.count < 4) c.values[c.count] = static_cast<std::uint8_t>(b);
    ++c.count;
  }
  return c;
}

// How many positions a class lets through, roughly. A class that cannot be
// screened at all must never be picked while another can.
long class_weight(const byte_class& c) {
  if (c.count == 0) return 0;
  if (c.count > 4) return std::numeric_limits<long>::max() / 2;
  long weight = 0;
  for (int i = 0; i < c.count; ++i) weight += byte_commonness(c.values[i]);
  return weight;
}

}  // namespace

search_plan make_search_plan(const std::uint8_t* find, std::int32_t find_length, const std::uint8_t* fold) {
  search_plan plan;
  plan.find = find;
  plan.find_length = find_length;
  plan.fold = fold;
  if (find_length <= 0) return plan;

  // The rarest byte first, then the rarest byte that differs from it, so that
  // a run of one repeated byte in the data cannot pass both tests.
  long best = std::numeric_limits<long>::max();
  for (std::int32_t i = 0; i < find_length; ++i) {
    const long w = class_weight(class_of(find[i], fold));
    if (w < best) {
      best = w;
      plan.first_offset = i;
    }
  }
  const std::uint8_t first_byte = find[plan.first_offset];
  // Without a second distinct byte, the offset farthest from the first.
  plan.second_offset = plan.first_offset == 0 ? find_length - 1 : 0;
  best = std::numeric_limits<long>::max();
  for (std::int32_t i = 0; i < find_length; ++i) {
    if (find[i] == first_byte) continue;
    const long w = class_weight(class_of(find[i], fold));
    if (w < best) {
      best = w;
      plan.second_offset = i;
    }
  }
  plan.first_class = class_of(find[plan.first_offset], fold);
  plan.second_class = class_of(find[plan.second_offset], fold);
  return plan;
}

bool plan_can_screen(const search_plan& plan) {
  return plan.first_class.count >= 1 && plan.first_class.count <= 4 && plan.second_class.count >= 1 &&
         plan.second_class.count <= 4;
}

}  // namespace vop

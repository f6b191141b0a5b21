#include "replace/search_plan.h"

#include <limits>

namespace vop {

namespace {

// A rough guess of how often each byte turns up in the data people feed a
// text tool, as a share of the bytes: prose and source text, with a nod to
// binary files (0x00 and 0xFF). The prefilter tests the two rarest bytes of
// the find operand, so that few positions survive it; under case folding a
// class's share is the sum of its members', so the shares must fall off
// like real frequencies do, steeply, and not like ranks.
double byte_share(std::uint8_t b) {
  static const char by_commonness[] =
      " etaoinsrhld\ncu\rmfpgwyb,.vk\t01TASI2\"-C3M549867=()xPBDERNHLOFWG_:j/;'UqzVKYJ<>*{}[]#!?QXZ&+$%@|\\^~`";
  constexpr int listed = static_cast<int>(sizeof by_commonness) - 1;
  if (b == 0x00) return 0.02;
  if (b == 0xFF) return 0.005;
  double share = 0.15;
  for (int i = 0; i < listed; ++i) {
    if (static_cast<std::uint8_t>(by_commonness[i]) == b) return share;
    share *= 0.87;
  }
  return b >= 0x80 ? 1e-5 : 1e-7;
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
// prefiltered at all must never be picked while another can.
double class_weight(const byte_class& c) {
  if (c.count == 0) return 0;
  if (c.count > 4) return 1e9;
  double weight = 0;
  for (int i = 0; i < c.count; ++i) weight += byte_share(c.values[i]);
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
  double best = std::numeric_limits<double>::max();
  for (std::int32_t i = 0; i < find_length; ++i) {
    const double w = class_weight(class_of(find[i], fold));
    if (w < best) {
      best = w;
      plan.first_offset = i;
    }
  }
  const std::uint8_t first_byte = find[plan.first_offset];
  // Without a second distinct byte, the offset farthest from the first.
  plan.second_offset = plan.first_offset == 0 ? find_length - 1 : 0;
  best = std::numeric_limits<double>::max();
  for (std::int32_t i = 0; i < find_length; ++i) {
    if (find[i] == first_byte) continue;
    const double w = class_weight(class_of(find[i], fold));
    if (w < best) {
      best = w;
      plan.second_offset = i;
    }
  }
  plan.first_class = class_of(find[plan.first_offset], fold);
  plan.second_class = class_of(find[plan.second_offset], fold);
  return plan;
}

bool plan_can_prefilter(const search_plan& plan) {
  return plan.first_class.count >= 1 && plan.first_class.count <= 4 && plan.second_class.count >= 1 &&
         plan.second_class.count <= 4;
}

}  // namespace vop

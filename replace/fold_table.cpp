#include "replace/fold_table.h"

#include <array>

#include "platform/text.h"

namespace vop {

const std::uint8_t* fold_table() {
  // Asking the platform once per byte value keeps every later lowering a
  // plain table load, whatever lower_byte costs.
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = lower_byte(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table.data();
}

void fold_bytes(const std::uint8_t* source, std::uint8_t* target, std::int32_t length) {
  const std::uint8_t* table = fold_table();
  for (std::int32_t i = 0; i < length; ++i) target[i] = table[source[i]];
}

}  // namespace vop

// Lower-casing by the Windows-1252 code page, one byte at a time: the ASCII
// letters, the accented capitals except the multiplication sign 0xD7, and the
// four capitals that code page keeps in 0x80-0x9F. Pure data, so the tests
// can hold a system's lowering against it.
#pragma once

#include <array>
#include <cstdint>

namespace vop {

constexpr std::array<std::uint8_t, 256> make_windows_1252_lower_table() {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<std::uint8_t>(byte);
  for (int byte = 0x41; byte <= 0x5A; ++byte) table[byte] = static_cast<std::uint8_t>(byte + 0x20);
  for (int byte = 0xC0; byte <= 0xDE; ++byte) {
    if (byte != 0xD7) table[byte] = static_cast<std::uint8_t>(byte + 0x20);
  }
  table[0x8A] = 0x9A;
  table[0x8C] = 0x9C;
  table[0x8E] = 0x9E;
  table[0x9F] = 0xFF;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> windows_1252_lower_table = make_windows_1252_lower_table();

}  // namespace vop

// Byte views and the lowering rule the tests hold the program to, written
// out on their own rather than taken from the code under test.
#pragma once

#include <cstdint>
#include <string>

namespace vop_test {

inline const std::uint8_t* u8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Windows-1252 lowering: ASCII capitals, the accented capitals but the
// multiplication sign, and the four capitals in 0x80-0x9F; every other byte
// stays as it is.
inline int windows_1252_lower(int byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) return byte + 0x20;
  if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return byte + 0x10;
  if (byte == 0x9F) return 0xFF;
  return byte;
}

}  // namespace vop_test

// The first difference between two byte runs, sixteen bytes per step where
// the SSE2 instructions are there (a compiler feature of every x86-64
// target).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#endif

namespace vop {

// The offset of the first byte at which a and b differ, or length when the
// runs are equal.
inline std::int64_t first_mismatch(const std::uint8_t* a, const std::uint8_t* b, std::int64_t length) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    if (equal != 0xFFFFu) return i + std::countr_zero(~equal);
  }
#endif
  for (; i < length; ++i)
    if (a[i] != b[i]) return i;
  return length;
}

// The same with every byte of b lowered through the fold table first.
inline std::int64_t first_folded_mismatch(const std::uint8_t* a, const std::uint8_t* b, std::int64_t length,
                                          const std::uint8_t* fold) {
  for (std::int64_t i = 0; i < length; ++i)
    if (a[i] != fold[b[i]]) return i;
  return length;
}

}  // namespace vop

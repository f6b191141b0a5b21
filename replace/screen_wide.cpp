// Screening sixteen positions per instruction. The SSE2 instructions are a
// compiler feature (every x86-64 target has them); elsewhere the portable
// kernel does the work.
#include "replace/screen_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#endif

namespace vop {

#if defined(__SSE2__)

namespace {

inline __m128i load16(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline std::uint32_t mask_of(__m128i lanes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// A byte class spread over the lanes: W registers, each holding one of the
// class's values (repeated when the class has fewer than W).
template <int W>
struct wide_class {
  __m128i values[W];

  explicit wide_class(const byte_class& c) {
    for (int k = 0; k < W; ++k) values[k] = _mm_set1_epi8(static_cast<char>(c.values[k < c.count ? k : 0]));
  }

  __m128i match(__m128i bytes) const {
    __m128i hit = _mm_cmpeq_epi8(bytes, values[0]);
    for (int k = 1; k < W; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, values[k]));
    return hit;
  }
};

inline std::int64_t exact_difference(const std::uint8_t* at, const std::uint8_t* find, std::int64_t length) {
  std::int64_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const std::uint32_t equal = mask_of(_mm_cmpeq_epi8(load16(at + i), load16(find + i)));
    if (equal != 0xFFFFu) return i + std::countr_zero(~equal);
  }
  for (; i < length; ++i)
    if (at[i] != find[i]) return i;
  return length;
}

inline bool byte_matches(const search_plan& plan, std::uint8_t data_byte, std::uint8_t find_byte) {
  return (plan.fold == nullptr ? data_byte : plan.fold[data_byte]) == find_byte;
}

// A find operand of one byte: every screened position is an occurrence.
template <int W>
std::int64_t scan_single_byte(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                              std::int64_t from, std::vector<std::int32_t>& positions) {
  const wide_class<W> wanted(plan.first_class);
  const std::int64_t end = data_length;
  std::int64_t p = from;
  for (; p + 64 <= end; p += 64) {
    const std::uint8_t* at = data + p;
    std::uint64_t hits = static_cast<std::uint64_t>(mask_of(wanted.match(load16(at)))) |
                         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 16)))) << 16 |
                         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 32)))) << 32 |
                         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 48)))) << 48;
    while (hits != 0) {
      positions.push_back(static_cast<std::int32_t>(p + std::countr_zero(hits)));
      hits &= hits - 1;
    }
  }
  const std::uint8_t find_byte = plan.find[0];
  for (; p < end; ++p)
    if (byte_matches(plan, data[p], find_byte)) positions.push_back(static_cast<std::int32_t>(p));
  return p;
}

template <int W>
std::int64_t screen_two_bytes(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                              std::int64_t from, std::vector<std::int32_t>& positions) {
  const wide_class<W> first(plan.first_class);
  const wide_class<W> second(plan.second_class);
  const std::int64_t find_length = plan.find_length;
  const std::int64_t last = static_cast<std::int64_t>(data_length) - find_length;
  const std::uint8_t* first_at = data + plan.first_offset;
  const std::uint8_t* second_at = data + plan.second_offset;

  std::int64_t failed_work = 0;
  std::int64_t p = from;
  while (p + 31 <= last) {
    const __m128i low = _mm_and_si128(first.match(load16(first_at + p)), second.match(load16(second_at + p)));
    const __m128i high =
        _mm_and_si128(first.match(load16(first_at + p + 16)), second.match(load16(second_at + p + 16)));
    std::uint32_t candidates = mask_of(low) | mask_of(high) << 16;
    std::int64_t next = p + 32;
    while (candidates != 0) {
      const std::int64_t q = p + std::countr_zero(candidates);
      const std::int64_t difference = plan.fold == nullptr ? exact_difference(data + q, plan.find, find_length)
                                                           : first_difference(plan, data + q);
      if (difference == find_length) {
        positions.push_back(static_cast<std::int32_t>(q));
        const std::int64_t after = q + find_length;
        if (after >= next) {
          next = after;
          break;
        }
        // Candidates inside the occurrence just found are not occurrences.
        candidates &= ~((1u << (after - p)) - 1u);
      } else {
        failed_work += difference + failed_candidate_cost;
        candidates &= candidates - 1;
      }
    }
    p = next;
    if (screening_too_costly(failed_work, p - from)) return p;
  }
  // The last few positions, one at a time.
  const std::uint8_t first_byte = plan.find[plan.first_offset];
  const std::uint8_t second_byte = plan.find[plan.second_offset];
  while (p <= last) {
    if (byte_matches(plan, first_at[p], first_byte) && byte_matches(plan, second_at[p], second_byte) &&
        first_difference(plan, data + p) == find_length) {
      positions.push_back(static_cast<std::int32_t>(p));
      p += find_length;
    } else {
      ++p;
    }
  }
  return p;
}

template <int W>
std::int64_t screen_with_width(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                               std::int64_t from, std::vector<std::int32_t>& positions) {
  if (plan.find_length == 1) return scan_single_byte<W>(plan, data, data_length, from, positions);
  return screen_two_bytes<W>(plan, data, data_length, from, positions);
}

}  // namespace

bool wide_screening_available() { return true; }

std::int64_t screen_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                    std::int64_t from, std::vector<std::int32_t>& positions) {
  const int width = plan.first_class.count > plan.second_class.count ? plan.first_class.count
                                                                     : plan.second_class.count;
  if (width <= 1) return screen_with_width<1>(plan, data, data_length, from, positions);
  if (width == 2) return screen_with_width<2>(plan, data, data_length, from, positions);
  return screen_with_width<4>(plan, data, data_length, from, positions);
}

#else

bool wide_screening_available() { return false; }

std::int64_t screen_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                    std::int64_t from, std::vector<std::int32_t>& positions) {
  return screen_and_verify_portable(plan, data, data_length, from, positions);
}

#endif

}  // namespace vop

// Prefiltering sixteen positions per instruction. The SSE2 instructions are a
// compiler feature (every x86-64 target has them); elsewhere the portable
// kernel does the work.
#include <cstring>

#include "replace/prefilter_common.h"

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

inline bool byte_matches(const search_plan& plan, std::uint8_t data_byte, std::uint8_t find_byte) {
  return (plan.fold == nullptr ? data_byte : plan.fold[data_byte]) == find_byte;
}

// Writes the offset of every set bit of hits, plus base, from out on, and
// returns how many there are. It works in groups of eight without looking at
// how many bits are left, which spares a hard-to-predict branch per bit; the
// writes past the last bit land in the caller's spare room.
// The baseline x86-64 instruction set has no population count, and the
// library call that std::popcount becomes there costs more than this.
inline int count_bits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

inline int spread_bits(std::uint64_t hits, std::int32_t base, std::int32_t* out) {
  const int count = count_bits(hits);
  int done = 0;
  do {
    for (int k = 0; k < 8; ++k) {
      // The top bit keeps the count defined once every bit is used up
      // (the write is then a spare one), without a test for zero.
      out[done + k] = base + std::countr_zero(hits | 0x8000000000000000ull);
      hits &= hits - 1;
    }
    done += 8;
  } while (done < count);
  return count;
}

// The positions of 64 bytes from `at` on that belong to the class, one bit each.
template <int W>
inline std::uint64_t hits_of(const wide_class<W>& wanted, const std::uint8_t* at) {
  return static_cast<std::uint64_t>(mask_of(wanted.match(load16(at)))) |
         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 16)))) << 16 |
         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 32)))) << 32 |
         static_cast<std::uint64_t>(mask_of(wanted.match(load16(at + 48)))) << 48;
}

// Where the kernels that need no verification put what they find: the
// positions, or only their number.
//
// Occurrences can be as dense as the data, so positions are gathered in a
// small array and appended to the list in groups.
class pending_positions {
 public:
  explicit pending_positions(std::vector<std::int32_t>& positions) : positions_(positions) {}
  ~pending_positions() { flush(); }

  void add_bits(std::uint64_t hits, std::int64_t base) {
    count_ += spread_bits(hits, static_cast<std::int32_t>(base), pending_ + count_);
    if (count_ >= 256) flush();
  }

  void add(std::int64_t position) {
    flush();
    positions_.push_back(static_cast<std::int32_t>(position));
  }

  void flush() {
    positions_.insert(positions_.end(), pending_, pending_ + count_);
    count_ = 0;
  }

 private:
  std::vector<std::int32_t>& positions_;
  // Room for a full group, one block of 64 and the spare writes of spread_bits.
  std::int32_t pending_[256 + 64 + 8];
  int count_ = 0;
};

class position_count {
 public:
  explicit position_count(std::int64_t& count) : count_(count) {}
  void add_bits(std::uint64_t hits, std::int64_t) { count_ += count_bits(hits); }
  void add(std::int64_t) { ++count_; }

 private:
  std::int64_t& count_;
};

// A find operand of one byte: every position the prefilter passes is an
// occurrence.
template <int W, class Found>
std::int64_t scan_single_byte(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                              std::int64_t from, Found& found) {
  const wide_class<W> wanted(plan.first_class);
  const std::int64_t end = data_length;
  std::int64_t p = from;
  for (; p + 64 <= end; p += 64) {
    const std::uint64_t hits = hits_of(wanted, data + p);
    if (hits != 0) found.add_bits(hits, p);
  }
  const std::uint8_t find_byte = plan.find[0];
  for (; p < end; ++p)
    if (byte_matches(plan, data[p], find_byte)) found.add(p);
  return p;
}

// Of each run of candidates one apart, every other one, from the run's
// first: the occurrences of a find operand of two equal bytes. blocked (bit
// 0) is the position an occurrence of the block before runs into; it comes
// back for the next block.
inline std::uint64_t every_other_in_runs(std::uint64_t hits, std::uint64_t& blocked) {
  hits &= ~blocked;
  std::uint64_t kept = 0;
  while (hits != 0) {
    const std::uint64_t lowest = hits & (0 - hits);
    kept |= lowest;
    hits &= ~(lowest | lowest << 1);
  }
  blocked = kept >> 63;
  return kept;
}

// A find operand of two bytes: the two tested bytes are all of it, so every
// position that passes is an occurrence, and none overlaps another unless
// both bytes are the same.
template <int W, class Found>
std::int64_t scan_two_bytes(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                            std::int64_t from, Found& found) {
  const wide_class<W> first(plan.first_class);
  const wide_class<W> second(plan.second_class);
  const wide_class<W>& at_0 = plan.first_offset == 0 ? first : second;
  const wide_class<W>& at_1 = plan.first_offset == 0 ? second : first;
  const bool may_overlap = plan.find[0] == plan.find[1];
  const std::int64_t end = data_length;
  std::uint64_t blocked = 0;
  std::int64_t p = from;
  for (; p + 65 <= end; p += 64) {
    std::uint64_t hits = hits_of(at_0, data + p) & hits_of(at_1, data + p + 1);
    if (may_overlap) hits = every_other_in_runs(hits, blocked);
    if (hits != 0) found.add_bits(hits, p);
  }
  p += static_cast<std::int64_t>(blocked);
  while (p + 2 <= end) {
    if (byte_matches(plan, data[p], plan.find[0]) && byte_matches(plan, data[p + 1], plan.find[1])) {
      found.add(p);
      p += 2;
    } else {
      ++p;
    }
  }
  return p;
}

// An exact find operand of up to 16 bytes, compared with the data in one
// step wherever 16 bytes can be read there: most text finds are that short,
// and a byte-by-byte comparison costs a branch for every byte.
class short_find {
 public:
  explicit short_find(const search_plan& plan)
      : length_(plan.find_length), usable_(plan.fold == nullptr && plan.find_length <= 16) {
    std::uint8_t padded[16] = {};
    if (usable_) std::memcpy(padded, plan.find, static_cast<std::size_t>(length_));
    bytes_ = load16(padded);
    mask_ = length_ >= 16 ? 0xFFFFu : (1u << length_) - 1u;
  }

  bool usable() const { return usable_; }

  // The offset of the first byte where the 16 bytes at `at` differ from the
  // find operand, or its length.
  std::int64_t difference(const std::uint8_t* at) const {
    const std::uint32_t differing = ~mask_of(_mm_cmpeq_epi8(load16(at), bytes_)) & mask_;
    return differing == 0 ? length_ : std::countr_zero(differing);
  }

 private:
  __m128i bytes_;
  std::uint32_t mask_;
  std::int64_t length_;
  bool usable_;
};

template <int W>
std::int64_t prefilter_two_bytes(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                 std::int64_t from, std::vector<std::int32_t>& positions) {
  const wide_class<W> first(plan.first_class);
  const wide_class<W> second(plan.second_class);
  const std::int64_t find_length = plan.find_length;
  const std::int64_t last = static_cast<std::int64_t>(data_length) - find_length;
  const std::uint8_t* first_at = data + plan.first_offset;
  const std::uint8_t* second_at = data + plan.second_offset;
  const short_find quick(plan);
  // Where 16 bytes can still be read from a candidate.
  const std::int64_t last_quick = quick.usable() ? static_cast<std::int64_t>(data_length) - 16 : -1;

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
      const std::int64_t difference = q <= last_quick ? quick.difference(data + q) : first_difference(plan, data + q);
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
    if (prefilter_too_costly(failed_work, p - from)) return p;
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
std::int64_t prefilter_with_width(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                  std::int64_t from, std::vector<std::int32_t>& positions) {
  if (plan.find_length <= 2) {
    pending_positions found(positions);
    return plan.find_length == 1 ? scan_single_byte<W>(plan, data, data_length, from, found)
                                 : scan_two_bytes<W>(plan, data, data_length, from, found);
  }
  return prefilter_two_bytes<W>(plan, data, data_length, from, positions);
}

template <int W>
std::int64_t count_with_width(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                              std::int64_t from, std::int64_t& count) {
  position_count found(count);
  if (plan.find_length == 1) return scan_single_byte<W>(plan, data, data_length, from, found);
  return scan_two_bytes<W>(plan, data, data_length, from, found);
}

template <int W>
std::int64_t translate_with_width(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte) {
  const wide_class<W> wanted(plan.first_class);
  const __m128i with = _mm_set1_epi8(static_cast<char>(byte));
  std::int64_t found = 0;
  std::int64_t i = 0;
  for (; i + 64 <= count; i += 64) {
    std::uint64_t hits = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = load16(data + i + 16 * k);
      const __m128i hit = wanted.match(bytes);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16 * k),
                       _mm_or_si128(_mm_and_si128(hit, with), _mm_andnot_si128(hit, bytes)));
      hits |= static_cast<std::uint64_t>(mask_of(hit)) << (16 * k);
    }
    found += count_bits(hits);
  }
  return found + translate_bytes_portable(plan, data + i, count - i, out + i, byte);
}

int width_of(const search_plan& plan) {
  return plan.first_class.count > plan.second_class.count ? plan.first_class.count : plan.second_class.count;
}

}  // namespace

std::int64_t count_without_positions(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                     std::int64_t from, std::int64_t& count) {
  if (plan.find_length > 2 || !plan_can_prefilter(plan)) return -1;
  const int width = width_of(plan);
  if (width <= 1) return count_with_width<1>(plan, data, data_length, from, count);
  if (width == 2) return count_with_width<2>(plan, data, data_length, from, count);
  return count_with_width<4>(plan, data, data_length, from, count);
}

std::int64_t prefilter_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                       std::int64_t from, std::vector<std::int32_t>& positions) {
  const int width = width_of(plan);
  if (width <= 1) return prefilter_with_width<1>(plan, data, data_length, from, positions);
  if (width == 2) return prefilter_with_width<2>(plan, data, data_length, from, positions);
  return prefilter_with_width<4>(plan, data, data_length, from, positions);
}

std::int64_t translate_bytes_wide(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte) {
  if (!plan_can_prefilter(plan)) return translate_bytes_portable(plan, data, count, out, byte);
  const int width = width_of(plan);
  if (width <= 1) return translate_with_width<1>(plan, data, count, out, byte);
  if (width == 2) return translate_with_width<2>(plan, data, count, out, byte);
  return translate_with_width<4>(plan, data, count, out, byte);
}

#else

std::int64_t translate_bytes_wide(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte) {
  return translate_bytes_portable(plan, data, count, out, byte);
}

std::int64_t count_without_positions(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t,
                                     std::int64_t&) {
  return -1;
}

std::int64_t prefilter_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                       std::int64_t from, std::vector<std::int32_t>& positions) {
  return prefilter_and_verify_portable(plan, data, data_length, from, positions);
}

#endif

}  // namespace vop

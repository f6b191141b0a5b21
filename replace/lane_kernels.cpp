// Prefiltering many positions per instruction. The SSE2 instructions are a
// compiler feature (every x86-64 target has them): sixteen byte lanes. Where
// the processor also has AVX2, the same kernels run on 32 lanes, chosen once
// at run time. Elsewhere the portable kernel does the work.
#include "replace/lane_kernels.h"

#include <cstring>

#include "replace/hand_over.h"
#include "replace/portable_kernels.h"

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>

#include <bit>
#endif

namespace vop {

#if defined(__SSE2__)

namespace {

namespace lanes_16 {

// The baseline x86-64 instruction set has no population count, and the
// library call that std::popcount becomes there costs more than this.
inline int count_bits_by_halves(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

struct lanes {
  using reg = __m128i;
  static constexpr int width = 16;
  static reg load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void store(std::uint8_t* at, reg r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), r); }
  static reg splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static reg equal(reg a, reg b) { return _mm_cmpeq_epi8(a, b); }
  static reg either(reg a, reg b) { return _mm_or_si128(a, b); }
  static reg both(reg a, reg b) { return _mm_and_si128(a, b); }
  static reg pick(reg chosen, reg if_chosen, reg otherwise) {
    return _mm_or_si128(_mm_and_si128(chosen, if_chosen), _mm_andnot_si128(chosen, otherwise));
  }
  static std::uint32_t mask(reg r) { return static_cast<std::uint32_t>(_mm_movemask_epi8(r)); }
  static int count_bits(std::uint64_t x) { return count_bits_by_halves(x); }
};

#include "replace/lane_kernels.inc"

}  // namespace lanes_16

#if defined(__GNUC__) || defined(__clang__)
#define VOP_HAS_LANES_32 1
// Everything defined from here to the matching pop is compiled for AVX2;
// it is only called once the processor is known to have it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

namespace lanes_32 {

struct lanes {
  using reg = __m256i;
  static constexpr int width = 32;
  static reg load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static void store(std::uint8_t* at, reg r) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), r); }
  static reg splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static reg equal(reg a, reg b) { return _mm256_cmpeq_epi8(a, b); }
  static reg either(reg a, reg b) { return _mm256_or_si256(a, b); }
  static reg both(reg a, reg b) { return _mm256_and_si256(a, b); }
  static reg pick(reg chosen, reg if_chosen, reg otherwise) { return _mm256_blendv_epi8(otherwise, if_chosen, chosen); }
  static std::uint32_t mask(reg r) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(r)); }
  static int count_bits(std::uint64_t x) { return static_cast<int>(_mm_popcnt_u64(x)); }
};

#include "replace/lane_kernels.inc"

}  // namespace lanes_32

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// Asked of the processor itself, and only when first needed: the compiler's
// own feature test runs at every start, and the processor's answer can be
// slow to come under a virtual machine.
bool processor_has_lanes_32() {
#if defined(VOP_HAS_LANES_32)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &a, &b, &c, &d)) return false;
  constexpr unsigned popcnt = 1u << 23, osxsave = 1u << 27, avx = 1u << 28;
  if ((c & (popcnt | osxsave | avx)) != (popcnt | osxsave | avx)) return false;
  // The system must save the wide registers across task switches.
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6u) != 6u) return false;
  __cpuid_count(7, 0, a, b, c, d);
  constexpr unsigned bmi = 1u << 3, avx2 = 1u << 5;
  return (b & (bmi | avx2)) == (bmi | avx2);
#else
  return false;
#endif
}

// Unknown (-1) until a kernel first meets enough data to be worth asking.
int lanes_32_chosen = -1;
constexpr std::int64_t lanes_32_worth = 64 * 1024;

// Whether the kernels use 32 lanes for this many bytes: short data runs on 16
// and leaves the choice open.
[[maybe_unused]] bool lanes_32_for(std::int64_t length) {
  if (lanes_32_chosen < 0) {
    if (length < lanes_32_worth) return false;
    lanes_32_chosen = processor_has_lanes_32() ? 1 : 0;
  }
  return lanes_32_chosen == 1;
}

}  // namespace

bool use_32_lanes_where_possible(bool wanted) {
  lanes_32_chosen = wanted && processor_has_lanes_32() ? 1 : 0;
  return lanes_32_chosen == 1;
}

std::int64_t count_without_positions(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                     std::int64_t from, std::int64_t& count) {
  if (plan.find_length > 2 || !plan_can_prefilter(plan)) return -1;
#if defined(VOP_HAS_LANES_32)
  if (lanes_32_for(data_length - from)) return lanes_32::count_without_positions(plan, data, data_length, from, count);
#endif
  return lanes_16::count_without_positions(plan, data, data_length, from, count);
}

std::int64_t prefilter_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                       std::int64_t from, std::vector<std::int32_t>& positions) {
#if defined(VOP_HAS_LANES_32)
  if (lanes_32_for(data_length - from)) return lanes_32::prefilter_and_verify(plan, data, data_length, from, positions);
#endif
  return lanes_16::prefilter_and_verify(plan, data, data_length, from, positions);
}

replaced_stretch replace_while_searching_wide(const search_plan& plan, const std::uint8_t* data,
                                              std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                              std::int64_t out_stop, const std::uint8_t* replacement,
                                              std::int64_t replace_length) {
#if defined(VOP_HAS_LANES_32)
  if (lanes_32_for(data_length - from))
    return lanes_32::replace_while_searching(plan, data, data_length, from, out, out_stop, replacement, replace_length);
#endif
  return lanes_16::replace_while_searching(plan, data, data_length, from, out, out_stop, replacement, replace_length);
}

std::int64_t translate_bytes_wide(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte) {
  if (!plan_can_prefilter(plan)) return translate_bytes_portable(plan, data, count, out, byte);
#if defined(VOP_HAS_LANES_32)
  if (lanes_32_for(count)) return lanes_32::translate_bytes(plan, data, count, out, byte);
#endif
  return lanes_16::translate_bytes(plan, data, count, out, byte);
}

#else

replaced_stretch replace_while_searching_wide(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t from,
                                              std::uint8_t*, std::int64_t, const std::uint8_t*, std::int64_t) {
  replaced_stretch nothing;
  nothing.next = from;
  return nothing;
}

bool use_32_lanes_where_possible(bool) { return false; }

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

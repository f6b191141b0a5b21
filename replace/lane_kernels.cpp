// The lane kernels, built for each set of vector lanes the processor family
// has, and the one choice of which set runs. The SSE2 instructions are a
// compiler feature (every x86-64 target has them): sixteen byte lanes. Where
// the processor also has AVX2, the same kernels run on 32 lanes. On 64-bit
// ARM they run on 16 NEON lanes. Without lanes the portable kernels do the
// work.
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

// On 64-bit ARM, NEON is part of the base instruction set: sixteen byte
// lanes, always, so nothing is asked of the processor. VOP_WITHOUT_NEON_LANES
// (the configure option VOP_NEON_KERNELS=OFF) leaves them out, to measure
// what they gain.
#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(VOP_WITHOUT_NEON_LANES)
#define VOP_HAS_NEON_LANES 1
#include <arm_neon.h>

#include <bit>
#endif

namespace vop {

namespace {

// The kernels of one set of lanes for one class width, as lane_kernels.inc
// defines them.
struct lane_kernel_set {
  std::int64_t (*count)(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t, std::int64_t&);
  std::int64_t (*prefilter)(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t,
                            std::vector<std::int32_t>&);
  std::int64_t (*translate)(const search_plan&, const std::uint8_t*, std::int64_t, std::uint8_t*, std::uint8_t);
  replaced_stretch (*replace)(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t, std::uint8_t*,
                              std::int64_t, const std::uint8_t*, std::int64_t);
  replaced_stretch (*replace_dense)(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t, std::uint8_t*,
                                    std::int64_t, const std::uint8_t*, std::int64_t);
};

// Each kernel is built for the class widths 1, 2 and 4: the most values
// of the plan's two classes, with three taken as four.
constexpr int class_widths = 3;

int class_width_index(const search_plan& plan) {
  const int most = plan.first_class.count > plan.second_class.count ? plan.first_class.count : plan.second_class.count;
  return most <= 1 ? 0 : most == 2 ? 1 : 2;
}

#if defined(__SSE2__)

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
  using reg_16 = __m128i;
  static reg_16 load_16(const std::uint8_t* at) { return load(at); }
  static void store_16(std::uint8_t* at, reg_16 r) { store(at, r); }
  static reg_16 pick_16(reg_16 chosen, reg_16 if_chosen, reg_16 otherwise) {
    return pick(chosen, if_chosen, otherwise);
  }
  static std::uint32_t equal_mask_16(reg_16 a, reg_16 b) { return mask(equal(a, b)); }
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
  using reg_16 = __m128i;
  static reg_16 load_16(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void store_16(std::uint8_t* at, reg_16 r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), r); }
  static reg_16 pick_16(reg_16 chosen, reg_16 if_chosen, reg_16 otherwise) {
    return _mm_blendv_epi8(otherwise, if_chosen, chosen);
  }
  static std::uint32_t equal_mask_16(reg_16 a, reg_16 b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  }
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
#if defined(VOP_HAS_LANES_32)
bool processor_has_lanes_32() {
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
}
#endif

#endif

#if defined(VOP_HAS_NEON_LANES)

namespace lanes_neon {

struct lanes {
  using reg = uint8x16_t;
  static constexpr int width = 16;
  static reg load(const std::uint8_t* at) { return vld1q_u8(at); }
  static void store(std::uint8_t* at, reg r) { vst1q_u8(at, r); }
  static reg splat(std::uint8_t b) { return vdupq_n_u8(b); }
  static reg equal(reg a, reg b) { return vceqq_u8(a, b); }
  static reg either(reg a, reg b) { return vorrq_u8(a, b); }
  static reg both(reg a, reg b) { return vandq_u8(a, b); }
  static reg pick(reg chosen, reg if_chosen, reg otherwise) { return vbslq_u8(chosen, if_chosen, otherwise); }
  // NEON has no instruction that gathers one bit per lane: each lane keeps
  // the bit of its place in its half, and the halves are summed across.
  static std::uint32_t mask(reg r) {
    static constexpr std::uint8_t places[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(r, vld1q_u8(places));
    return static_cast<std::uint32_t>(vaddv_u8(vget_low_u8(bits))) |
           static_cast<std::uint32_t>(vaddv_u8(vget_high_u8(bits))) << 8;
  }
  static int count_bits(std::uint64_t x) { return std::popcount(x); }
  using reg_16 = reg;
  static reg_16 load_16(const std::uint8_t* at) { return load(at); }
  static void store_16(std::uint8_t* at, reg_16 r) { store(at, r); }
  static reg_16 pick_16(reg_16 chosen, reg_16 if_chosen, reg_16 otherwise) {
    return pick(chosen, if_chosen, otherwise);
  }
  static std::uint32_t equal_mask_16(reg_16 a, reg_16 b) { return mask(equal(a, b)); }
};

#include "replace/lane_kernels.inc"

}  // namespace lanes_neon

#endif

// Without lanes: the portable prefilter and translation, and no counting or
// combined kernels, which leaves all of that to the search and the pass.
namespace no_lanes {

std::int64_t count(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t, std::int64_t&) { return -1; }

replaced_stretch replace(const search_plan&, const std::uint8_t*, std::int32_t, std::int64_t from, std::uint8_t*,
                         std::int64_t, const std::uint8_t*, std::int64_t) {
  replaced_stretch nothing;
  nothing.next = from;
  return nothing;
}

constexpr lane_kernel_set kernels = {count, prefilter_and_verify_portable, translate_bytes_portable, replace, replace};
constexpr lane_kernel_set by_class_width[class_widths] = {kernels, kernels, kernels};

}  // namespace no_lanes

// One kind of lanes: their width in bytes (0 for none), how to ask the
// processor for them (nullptr where every processor the build runs on has
// them), and their kernels.
struct lane_kind {
  int width;
  bool (*processor_has)();
  const lane_kernel_set* by_class_width;
};

// Every kind this build has, the one to prefer first. A new kind of lanes is
// one more line here.
constexpr lane_kind lane_kinds[] = {
#if defined(VOP_HAS_LANES_32)
    {32, processor_has_lanes_32, lanes_32::by_class_width},
#endif
#if defined(__SSE2__)
    {16, nullptr, lanes_16::by_class_width},
#endif
#if defined(VOP_HAS_NEON_LANES)
    {16, nullptr, lanes_neon::by_class_width},
#endif
    {0, nullptr, no_lanes::by_class_width},
};

constexpr const lane_kind* first_unasked_kind() {
  for (const lane_kind& kind : lane_kinds)
    if (kind.processor_has == nullptr) return &kind;
  return nullptr;
}

// What runs while the choice is still open (there is always one: the
// portable kernels need no asking).
constexpr const lane_kind* unasked_kind = first_unasked_kind();

bool processor_has(const lane_kind& kind) { return kind.processor_has == nullptr || kind.processor_has(); }

// Data shorter than this runs on the lanes that need no asking and leaves
// the choice open: the wider lanes gain little on it, and asking the
// processor can be slow under a virtual machine.
constexpr std::int64_t wider_lanes_worth = 64 * 1024;

// Open (nullptr) until a kernel first meets wider_lanes_worth bytes of data;
// then the first kind the processor has, for the rest of the run.
const lane_kind* chosen_kind = nullptr;

const lane_kernel_set& kernels_for(const search_plan& plan, std::int64_t length) {
  if (chosen_kind == nullptr) {
    if (length < wider_lanes_worth) return unasked_kind->by_class_width[class_width_index(plan)];
    for (const lane_kind& kind : lane_kinds) {
      if (processor_has(kind)) {
        chosen_kind = &kind;
        break;
      }
    }
  }
  return chosen_kind->by_class_width[class_width_index(plan)];
}

}  // namespace

bool use_lanes(int width) {
  for (const lane_kind& kind : lane_kinds) {
    if (kind.width == width && processor_has(kind)) {
      chosen_kind = &kind;
      return true;
    }
  }
  return false;
}

std::int64_t count_without_positions(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                     std::int64_t from, std::int64_t& count) {
  if (plan.find_length > 2 || !plan_can_prefilter(plan)) return -1;
  return kernels_for(plan, data_length - from).count(plan, data, data_length, from, count);
}

std::int64_t prefilter_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                       std::int64_t from, std::vector<std::int32_t>& positions) {
  return kernels_for(plan, data_length - from).prefilter(plan, data, data_length, from, positions);
}

replaced_stretch replace_while_searching_wide(const search_plan& plan, const std::uint8_t* data,
                                              std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                              std::int64_t out_stop, const std::uint8_t* replacement,
                                              std::int64_t replace_length) {
  return kernels_for(plan, data_length - from)
      .replace(plan, data, data_length, from, out, out_stop, replacement, replace_length);
}

replaced_stretch replace_dense_occurrences_wide(const search_plan& plan, const std::uint8_t* data,
                                                std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                                std::int64_t out_stop, const std::uint8_t* replacement,
                                                std::int64_t replace_length) {
  if (plan.find_length > dense_find_longest) {
    replaced_stretch nothing;
    nothing.next = from;
    return nothing;
  }
  return kernels_for(plan, data_length - from)
      .replace_dense(plan, data, data_length, from, out, out_stop, replacement, replace_length);
}

std::int64_t translate_bytes_wide(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte) {
  if (!plan_can_prefilter(plan)) return translate_bytes_portable(plan, data, count, out, byte);
  return kernels_for(plan, count).translate(plan, data, count, out, byte);
}

}  // namespace vop

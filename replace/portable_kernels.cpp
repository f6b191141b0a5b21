#include "replace/portable_kernels.h"

#include "replace/hand_over.h"

namespace vop {

std::int64_t prefilter_and_verify_portable(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                           std::int64_t from, std::vector<std::int32_t>& positions) {
  const std::int64_t find_length = plan.find_length;
  const std::int64_t last = static_cast<std::int64_t>(data_length) - find_length;
  const std::uint8_t* fold = plan.fold;
  const std::uint8_t first = plan.find[plan.first_offset];
  const std::uint8_t second = plan.find[plan.second_offset];
  const std::uint8_t* first_at = data + plan.first_offset;
  const std::uint8_t* second_at = data + plan.second_offset;

  std::int64_t failed_work = 0;
  std::int64_t p = from;
  while (p <= last) {
    const bool candidate = fold == nullptr ? first_at[p] == first && second_at[p] == second
                                           : fold[first_at[p]] == first && fold[second_at[p]] == second;
    if (candidate) {
      const std::int64_t difference = first_difference(plan, data + p);
      if (difference == find_length) {
        positions.push_back(static_cast<std::int32_t>(p));
        p += find_length;
        continue;
      }
      failed_work += difference + failed_candidate_cost;
      if (prefilter_too_costly(failed_work, p - from)) return p + 1;
    }
    ++p;
  }
  return p;
}

std::int64_t translate_bytes_portable(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                      std::uint8_t* out, std::uint8_t byte) {
  const std::uint8_t find_byte = plan.find[0];
  std::int64_t found = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool hit = (plan.fold == nullptr ? data[i] : plan.fold[data[i]]) == find_byte;
    out[i] = hit ? byte : data[i];
    found += hit ? 1 : 0;
  }
  return found;
}

}  // namespace vop

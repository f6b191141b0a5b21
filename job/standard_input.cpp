#include <cstring>

#include "common/sizes.h"
#include "job/input.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

namespace {

constexpr std::int64_t read_step = 102400;
constexpr std::int64_t least_room = 100;
// Enough to take one read step past the largest input, so that an input one
// byte too large is seen as such instead of looking like a full buffer.
constexpr std::int64_t largest_capacity = largest_size + read_step;

// The buffer doubles, so a large input costs a few copies instead of one
// copy per read step.
std::int64_t grown_capacity(std::int64_t capacity, std::int64_t total) {
  std::int64_t wanted = capacity * 2;
  if (wanted < total + read_step) wanted = total + read_step;
  return wanted < largest_capacity ? wanted : largest_capacity;
}

}  // namespace

input_window read_standard_input(std::int32_t start, const input_plan& plan, const outfile_description& output) {
  open_console();
  std::int64_t mapped_size = 0;
  if (const std::uint8_t* mapped =
          map_standard_input(largest_size, mapped_size, output, plan.may_map, "Can not read the input data.")) {
    if (start >= mapped_size) report_seek_error(mapped_size, start);
    const std::int32_t skipped = start > 0 ? start : 0;
    return {mapped + skipped, static_cast<std::int32_t>(mapped_size - skipped)};
  }
  if (mapped_size > largest_size) fatal_error("The input data is too large (2 GiB or more).");
  std::int64_t capacity = read_step;
  // Reads fill the buffer, so nothing in it needs to be zero first.
  std::uint8_t* data = alloc_unfilled_block(capacity);
  if (data == nullptr) fatal_error("Can not allocate the memory.");

  std::int64_t total = 0;
  for (;;) {
    std::int64_t room = capacity - total;
    if (room > largest_size) room = largest_size;
    const std::int32_t got = read_input(data + total, static_cast<std::int32_t>(room));
    if (got == 0) break;
    // A failed read is not the end of the data: what arrived is not all there is.
    if (got < 0) fatal_error("Can not read the input data.");
    total += got;
    if (total > largest_size) fatal_error("The input data is too large (2 GiB or more).");
    if (capacity - total < least_room) {
      capacity = grown_capacity(capacity, total);
      std::uint8_t* grown = grow_unfilled_block(data, capacity);
      if (grown == nullptr) fatal_error("Can not allocate the memory.");
      data = grown;
    }
  }

  if (total == 0) fatal_error("No data input.");
  if (start >= total) report_seek_error(total, start);

  auto size = static_cast<std::int32_t>(total);
  if (start > 0) {
    size -= start;
    std::memmove(data, data + start, static_cast<std::size_t>(size));
  }
  return {data, size};
}

}  // namespace vop

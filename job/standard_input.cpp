#include <algorithm>
#include <cstring>

#include "common/sizes.h"
#include "job/input.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

namespace {

// Standard input's pipe is enlarged to this where the system allows, and a
// read asks for at least this much, so a pipe is emptied in one read. Larger
// pipes measured no faster on two CPUs and slower on one, where the pipe's
// pages stay in the cache only while they are few.
constexpr std::int32_t pipe_size = 256 * 1024;
// A reserved block is made usable this far ahead of the reads: few calls,
// and never much more memory than the input itself.
constexpr std::int64_t fill_step = std::int64_t{8} << 20;
// A block that grows instead starts here and doubles, so a large input costs
// a few copies instead of one copy per read.
constexpr std::int64_t first_capacity = 102400;
constexpr std::int64_t least_room = 100;
// Enough to take one read past the largest input, so that an input one byte
// too large is seen as such instead of looking like a full buffer.
constexpr std::int64_t largest_capacity = largest_size + pipe_size;

std::int64_t grown_capacity(std::int64_t capacity, std::int64_t total) {
  std::int64_t wanted = capacity * 2;
  if (wanted < total + first_capacity) wanted = total + first_capacity;
  return wanted < largest_capacity ? wanted : largest_capacity;
}

// The input's block and how much of it the reads may fill. Reserved, it is
// filled in place and never moves; else it grows as the input arrives.
struct input_block {
  std::uint8_t* data;
  std::int64_t capacity;
  bool reserved;
};

void make_room(input_block& block, std::int64_t total) {
  if (block.capacity - total >= (block.reserved ? pipe_size : least_room)) return;
  if (block.reserved) {
    block.capacity = std::min(block.capacity + fill_step, largest_capacity);
    if (!fill_reserved_block(block.data, block.capacity)) fatal_error("Can not allocate the memory.");
    return;
  }
  block.capacity = grown_capacity(block.capacity, total);
  std::uint8_t* grown = grow_unfilled_block(block.data, block.capacity);
  if (grown == nullptr) fatal_error("Can not allocate the memory.");
  block.data = grown;
}

}  // namespace

bool map_whole_standard_input(std::int32_t start, const input_plan& plan, const outfile_description& output,
                              input_window& window) {
  open_console();
  std::int64_t mapped_size = 0;
  if (const std::uint8_t* mapped =
          map_standard_input(largest_size, mapped_size, output, plan.may_map, "Can not read the input data.")) {
    if (start >= mapped_size) report_seek_error(mapped_size, start);
    const std::int32_t skipped = start > 0 ? start : 0;
    window = {mapped + skipped, static_cast<std::int32_t>(mapped_size - skipped)};
    return true;
  }
  if (mapped_size > largest_size) fatal_error("The input data is too large (2 GiB or more).");
  enlarge_input_pipe(pipe_size);
  return false;
}

input_window read_standard_input(std::int32_t start, const input_plan& plan, const outfile_description& output) {
  input_window mapped;
  if (map_whole_standard_input(start, plan, output, mapped)) return mapped;
  // Reads fill the block, so nothing in it needs to be zero first.
  std::uint8_t* reserved = reserve_unfilled_block(largest_capacity);
  input_block block{reserved, 0, reserved != nullptr};

  std::int64_t total = 0;
  for (;;) {
    make_room(block, total);
    std::int64_t room = block.capacity - total;
    if (room > largest_size) room = largest_size;
    const std::int32_t got = read_input(block.data + total, static_cast<std::int32_t>(room));
    if (got == 0) break;
    // A failed read is not the end of the data: what arrived is not all there is.
    if (got < 0) fatal_error("Can not read the input data.");
    total += got;
    if (total > largest_size) fatal_error("The input data is too large (2 GiB or more).");
  }
  std::uint8_t* data = block.data;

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

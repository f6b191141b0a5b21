#include "job/streamed_input.h"

#include <algorithm>
#include <cstring>

#include "common/sizes.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/streamed_pass.h"

namespace vop {

namespace {

// Large enough that the pass and the writes cost little per buffer-full,
// small enough to stay in the cache with the output's piece.
constexpr std::int64_t stream_buffer_size = std::int64_t{1} << 20;

// The window of standard input as it is read: the bytes before the start
// position dropped, the search length counted off, and the whole input
// counted for its largest size.
struct window_reader {
  std::int64_t total = 0;
  std::int64_t to_skip = 0;
  // What is left of the search length; -1 for the rest of the input.
  std::int64_t window_left = -1;
  bool at_end = false;
};

std::int32_t read_counted(window_reader& reader, std::uint8_t* to, std::int32_t room) {
  const std::int32_t got = read_input(to, room);
  // A failed read is not the end of the data: what arrived is not all there is.
  if (got < 0) fatal_error("Can not read the input data.");
  if (got == 0) reader.at_end = true;
  reader.total += got;
  if (reader.total > largest_size) fatal_error("The input data is too large (2 GiB or more).");
  return got;
}

std::int32_t read_window(void* context, std::uint8_t* to, std::int32_t room) {
  auto& reader = *static_cast<window_reader*>(context);
  while (!reader.at_end && reader.window_left != 0) {
    std::int64_t wanted = room;
    if (reader.window_left > 0) wanted = std::min(wanted, reader.to_skip + reader.window_left);
    const std::int32_t got = read_counted(reader, to, static_cast<std::int32_t>(wanted));
    if (got <= reader.to_skip) {
      reader.to_skip -= got;
      continue;
    }
    const auto kept = static_cast<std::int32_t>(got - reader.to_skip);
    if (reader.to_skip > 0) std::memmove(to, to + reader.to_skip, static_cast<std::size_t>(kept));
    reader.to_skip = 0;
    if (reader.window_left > 0) reader.window_left -= kept;
    return kept;
  }
  return 0;
}

// The bytes after the window are read only to find the input's end (or its
// failure), as when it is held whole.
std::uint8_t dropped[64 * 1024];

void read_to_end(void* context) {
  auto& reader = *static_cast<window_reader*>(context);
  while (!reader.at_end) read_counted(reader, dropped, static_cast<std::int32_t>(sizeof dropped));
}

// The rest of the window after what the buffer holds, the buffer doubling
// as it fills; one byte of room past the largest size tells an input too
// large from a full buffer.
void read_rest_whole(input_stream& input, stream_buffer& buffer) {
  while (fill_stream_buffer(input, buffer, buffer.capacity)) {
    buffer.capacity = std::min(buffer.capacity * 2, largest_size + 1);
    std::uint8_t* grown = grow_unfilled_block(buffer.data, buffer.capacity);
    if (grown == nullptr) fatal_error("Can not allocate the memory.");
    buffer.data = grown;
  }
}

}  // namespace

input_window stream_standard_input(const run_settings& settings, const input_plan& plan,
                                   const outfile_description& output, const std::string& find_text,
                                   const std::string& replace_text) {
  const std::int32_t start = settings.start_position;
  input_window mapped;
  if (map_whole_standard_input(start, plan, output, mapped)) return mapped;

  window_reader reader;
  reader.to_skip = start > 0 ? start : 0;
  if (settings.search_length > 0) reader.window_left = settings.search_length;
  input_stream input{read_window, read_to_end, &reader};
  stream_buffer buffer;
  buffer.capacity = stream_buffer_size;
  // Reads fill the buffer, so nothing in it needs to be zero first.
  buffer.data = alloc_unfilled_block(buffer.capacity);
  if (buffer.data == nullptr) fatal_error("Can not allocate the memory.");

  // The start position is passed, or the input ended, before anything else
  // is done: what the read finds outranks everything after it.
  if (fill_stream_buffer(input, buffer, buffer.capacity)) {
    stream_search_and_replace(settings, output, input, buffer, find_text, replace_text);
    read_rest_whole(input, buffer);
  }
  read_to_end(&reader);
  if (reader.total == 0) fatal_error("No data input.");
  if (start >= reader.total) report_seek_error(reader.total, start);
  return {buffer.data, static_cast<std::int32_t>(buffer.held)};
}

}  // namespace vop

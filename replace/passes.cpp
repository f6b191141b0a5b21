#include <cstring>

#include "replace/search.h"

namespace vop {

namespace {

// Most pieces between occurrences in text are short; copying them in two
// fixed 16-byte steps is much cheaper than a copy sized at run time. The
// steps may write past the end of the piece, which is harmless while they
// stay inside the output: the pieces that follow overwrite those bytes. They
// may also read past its end, within the source.
constexpr std::int64_t step = 16;
constexpr std::int64_t stepped_limit = 2 * step;

inline void copy_piece(std::uint8_t* to, std::int64_t room, const std::uint8_t* from, std::int64_t readable,
                       std::int64_t count) {
  if (count <= stepped_limit && room >= stepped_limit && readable >= stepped_limit) {
    std::memcpy(to, from, step);
    std::memcpy(to + step, from + step, step);
  } else if (count > 0) {
    std::memcpy(to, from, static_cast<std::size_t>(count));
  }
}

template <bool Replacing>
std::int64_t rebuild(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output, std::int32_t find_length,
                     const std::uint8_t* replace, std::int32_t replace_length) {
  const auto count = static_cast<std::int32_t>(occurrence_positions.size());
  const std::int64_t output_end = output_length_for(data_length, find_length, replace_length, count);
  // The replacement padded, so that a short one goes out in fixed steps too.
  std::uint8_t padded[stepped_limit] = {};
  const bool short_replacement = Replacing && replace_length <= stepped_limit;
  if (short_replacement && replace_length > 0) std::memcpy(padded, replace, static_cast<std::size_t>(replace_length));
  const std::uint8_t* replacement = short_replacement ? padded : replace;
  const std::int64_t replacement_readable = short_replacement ? stepped_limit : replace_length;

  std::int64_t read = 0;
  std::int64_t write = 0;
  for (const std::int32_t position : occurrence_positions) {
    const std::int64_t gap = position - read;
    copy_piece(output + write, output_end - write, data + read, data_length - read, gap);
    write += gap;
    if constexpr (Replacing) {
      copy_piece(output + write, output_end - write, replacement, replacement_readable, replace_length);
      write += replace_length;
    }
    read = position + static_cast<std::int64_t>(find_length);
  }
  if (read < data_length) {
    std::memcpy(output + write, data + read, static_cast<std::size_t>(data_length - read));
    write += data_length - read;
  }
  return write;
}

// A replacement as long as the find operand leaves every other byte where it
// was: one copy of the whole data, then each occurrence overwritten.
std::int64_t overwrite(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                       const std::uint8_t* replace, std::int32_t replace_length) {
  if (data_length > 0) std::memcpy(output, data, static_cast<std::size_t>(data_length));
  if (replace_length == 1) {
    const std::uint8_t byte = replace[0];
    for (const std::int32_t position : occurrence_positions) output[position] = byte;
  } else {
    for (const std::int32_t position : occurrence_positions)
      std::memcpy(output + position, replace, static_cast<std::size_t>(replace_length));
  }
  return data_length;
}

}  // namespace

std::int64_t output_length_for(std::int32_t data_length, std::int32_t find_length, std::int32_t replace_length,
                               std::int32_t count) {
  return static_cast<std::int64_t>(data_length) +
         static_cast<std::int64_t>(count) *
             (static_cast<std::int64_t>(replace_length) - static_cast<std::int64_t>(find_length));
}

std::int32_t replace_pass(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                          std::int32_t find_length, const std::uint8_t* replace, std::int32_t replace_length) {
  std::int64_t written;
  if (replace_length <= 0) {
    written = rebuild<false>(data, data_length, output, find_length, nullptr, 0);
  } else if (replace_length == find_length) {
    written = overwrite(data, data_length, output, replace, replace_length);
  } else {
    written = rebuild<true>(data, data_length, output, find_length, replace, replace_length);
  }
  return static_cast<std::int32_t>(written);
}

}  // namespace vop

#include <cstring>

#include "replace/search.h"

namespace vop {

namespace {

// Copies of up to 16 bytes are by far the most common between occurrences
// in text; one fixed-size copy is much cheaper than a call sized at run
// time. It may write past the end of the piece, which is harmless as long
// as it stays inside the buffer: the pieces that follow overwrite it.
inline void copy_piece(std::uint8_t* to, std::int64_t room, const std::uint8_t* from, std::int64_t readable,
                       std::int64_t count) {
  if (count <= 16 && room >= 16 && readable >= 16) {
    std::memcpy(to, from, 16);
  } else if (count > 0) {
    std::memcpy(to, from, static_cast<std::size_t>(count));
  }
}

template <bool Replacing>
std::int32_t rebuild(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                     std::int32_t find_length, const std::uint8_t* replace, std::int32_t replace_length) {
  const std::int64_t count = static_cast<std::int64_t>(occurrence_positions.size());
  const std::int64_t output_end =
      output_length_for(data_length, find_length, Replacing ? replace_length : 0, static_cast<std::int32_t>(count));
  // The replacement padded to 16 bytes, so that a short one goes out in one
  // fixed-size copy as well.
  std::uint8_t padded[16] = {};
  const bool short_replacement = Replacing && replace_length <= 16;
  if (short_replacement && replace_length > 0) std::memcpy(padded, replace, static_cast<std::size_t>(replace_length));
  const std::uint8_t* replacement = short_replacement ? padded : replace;

  std::int64_t read = 0;
  std::int64_t write = 0;
  for (const std::int32_t position : occurrence_positions) {
    const std::int64_t gap = position - read;
    copy_piece(output + write, output_end - write, data + read, data_length - read, gap);
    write += gap;
    if constexpr (Replacing) {
      copy_piece(output + write, output_end - write, replacement, short_replacement ? 16 : replace_length,
                 replace_length);
      write += replace_length;
    }
    read = position + static_cast<std::int64_t>(find_length);
  }
  if (read < data_length) {
    std::memcpy(output + write, data + read, static_cast<std::size_t>(data_length - read));
    write += data_length - read;
  }
  return static_cast<std::int32_t>(write);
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
  if (replace_length <= 0) return rebuild<false>(data, data_length, output, find_length, nullptr, 0);
  return rebuild<true>(data, data_length, output, find_length, replace, replace_length);
}

std::int32_t delete_pass(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                         std::int32_t find_length) {
  return rebuild<false>(data, data_length, output, find_length, nullptr, 0);
}

}  // namespace vop

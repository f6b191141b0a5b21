// The passes over the data: the replace pass, which produces the output in
// pieces through a small buffer that is used over and over instead of in one
// block as large as the output, and the survey, one look at the data before
// anything is written.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/packed_positions.h"

namespace vop {

// Takes the next piece of the output, at the front of the buffer the pass
// fills, and answers with the buffer to fill next: the same one, or another
// of the same size while this one is still being written; nullptr stops the
// pass (the piece could not be written). context is handed to take with
// every piece.
struct piece_sink {
  std::uint8_t* (*take)(void* context, std::uint8_t* piece, std::int64_t length) = nullptr;
  void* context = nullptr;

  std::uint8_t* operator()(std::uint8_t* piece, std::int64_t length) const { return take(context, piece, length); }
};

// The ways the pass builds the output.
enum class stream_pass {
  // A byte for a byte, no occurrence kept: each piece is the data translated.
  translate,
  // A replacement as long as the find operand: each piece a copy of the data
  // with the occurrences overwritten.
  overwrite,
  // Every other: the output rebuilt from the stretches between the
  // occurrences and the replacement.
  rebuild,
};

// The pass for operands of these lengths, with every occurrence kept before
// it or not. The run's plan asks this; nothing else decides the pass.
stream_pass pass_for(std::int32_t find_length, std::int32_t replace_length, bool positions_kept);

// The longest replacement the rebuild copies in its fixed steps, and so the
// longest with which, where no occurrence is kept, it searches as it copies
// and tests for zero bytes in the same look.
inline constexpr std::int32_t longest_stepped_replacement = 32;

// What the streamed pass works on.
struct stream_job {
  const std::uint8_t* data = nullptr;
  std::int32_t data_length = 0;
  // The find operand (lowered already when fold is set) and the lowering
  // table, or nullptr for an exact search.
  const std::uint8_t* find = nullptr;
  std::int32_t find_length = 0;
  const std::uint8_t* fold = nullptr;
  // The replacement; a length of 0 deletes each occurrence.
  const std::uint8_t* replace = nullptr;
  std::int32_t replace_length = 0;
  // Every occurrence, when the search has kept them (either way); both
  // nullptr make the pass search again as it goes.
  const std::vector<std::int32_t>* positions = nullptr;
  const packed_positions* packed = nullptr;
  stream_pass pass = stream_pass::rebuild;
  // The data is yet to be tested for a zero byte: the pass tests it as it
  // goes and stops at the first one it meets, returning zero_byte_met (the
  // pieces handed on up to then are not the output).
  bool test_for_zero = false;
  // Its pieces go to a second thread, which writes them while the pass fills
  // the next (the run's plan decides).
  bool pieces_written_beside = false;
  // The data is not all there is: an occurrence may begin in its last
  // held_back bytes and end in what follows. The rebuild pass leaves those
  // bytes uncopied unless an occurrence takes them, so that the caller can
  // hand them on at the front of the next data; the bytes it consumed are
  // the output's length less count x (replace length - find length).
  std::int32_t held_back = 0;
};

inline constexpr std::int64_t zero_byte_met = -2;

// The room the pass may use past the piece size: the buffer must hold
// piece_size + piece_slack bytes. It covers the two things that write past
// a piece's end, the fixed-step copies (32 bytes) and the combined kernel's
// overrun (replace_overrun), with room to spare.
inline constexpr std::int64_t piece_slack = 4096;

// Builds the output in the buffer by the pass job.pass names and hands it to
// sink whenever about piece_size bytes are ready, and the rest at the end (no
// call for an empty output). Returns the number of occurrences, or -1 when
// sink stopped the pass, or zero_byte_met.
std::int64_t stream_replace(const stream_job& job, std::uint8_t* buffer, std::int64_t piece_size, piece_sink sink);

// What one look at the whole data found out before anything is written.
struct data_survey {
  bool zero_byte = false;  // when asked for; the rest is then not looked at
  std::int64_t count = 0;
  // Whether the positions asked for were kept, every one of them.
  bool positions_complete = false;
};

// Where a survey keeps the occurrences it finds: all of them as they are
// (all), or packed while they take at most packed_limit bytes (packed), or
// neither (both nullptr).
struct kept_positions {
  std::vector<std::int32_t>* all = nullptr;
  packed_positions* packed = nullptr;
  std::int64_t packed_limit = 0;
};

// Tests the data for a zero byte (when asked) and counts the occurrences in
// the same pass, a stretch at a time, keeping them as asked. A survey
// without a find operand only tests for the zero byte.
data_survey survey_data(const stream_job& job, bool test_for_zero, const kept_positions& kept);

// The exact output length for the occurrences found: data length + count x
// (replace length - find length). May exceed what a 32-bit size can hold.
std::int64_t output_length_for(std::int32_t data_length, std::int32_t find_length, std::int32_t replace_length,
                               std::int64_t count);

// Copies the data to output with every occurrence in occurrence_positions
// replaced, or removed when the replacement is empty; returns the output
// length. output holds exactly the output length.
std::int32_t replace_pass(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                          std::int32_t find_length, const std::uint8_t* replace, std::int32_t replace_length);

}  // namespace vop

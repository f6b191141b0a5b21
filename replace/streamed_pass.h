// The pass over an input that arrives a buffer-full at a time, written into
// an outfile that takes the output unseen (input_plan::stream), so that the
// input is never held whole.
#pragma once

#include <cstdint>

#include "platform/outfiles.h"
#include "replace/passes.h"

namespace vop {

// The input of a streamed run, read by the job. Each procedure ends the run
// itself when the input fails or turns out too large: that outranks every
// failure that can come after the read.
struct input_stream {
  // Up to room more bytes of the window at `to`; 0 once the window is read.
  std::int32_t (*read_window)(void* context, std::uint8_t* to, std::int32_t room) = nullptr;
  // The rest of the input read to its end and dropped.
  void (*read_to_end)(void* context) = nullptr;
  void* context = nullptr;
};

// The buffer the input arrives in: capacity bytes, of which the first held
// are the window's first bytes, not yet searched.
struct stream_buffer {
  std::uint8_t* data = nullptr;
  std::int64_t capacity = 0;
  std::int64_t held = 0;
};

// What became of a streamed run that could not be written as it was read.
inline constexpr std::int64_t stream_not_taken = -3;

// Reads the window on until the buffer holds at least `least` bytes (or is
// full); false when the window ended first.
bool fill_stream_buffer(input_stream& input, stream_buffer& buffer, std::int64_t least);

// Runs the pass of job (its data set here, a buffer-full at a time) over the
// whole window into the outfile and puts it in place once the input is read
// to its end. Returns the number of occurrences, or stream_not_taken where
// the outfile, once opened, would not take the output unseen: nothing is
// written then, and the buffer still holds what it held. Every failure
// after the read ends the run with the message the input held whole would
// have given: a zero byte before an output past 2 GiB before the outfile's
// own failures.
std::int64_t stream_through_pass(stream_job job, input_stream& input, stream_buffer& buffer,
                                 const outfile_description& outfile);

}  // namespace vop

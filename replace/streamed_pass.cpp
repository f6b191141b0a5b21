#include "replace/streamed_pass.h"

#include <algorithm>
#include <cstring>

#include "common/sizes.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/output.h"

namespace vop {

namespace {

// Where the pieces of a streamed pass go. Once the output can no longer be
// written (a write failed, or it grew past the largest size), the pass goes
// on without writing: a zero byte met later still outranks that failure, and
// a write failure is outranked by an output past the largest size.
struct streamed_output {
  piece_sink outfile;
  // The output's length so far, written or not, and the part of it that the
  // current buffer-full produced.
  std::int64_t total = 0;
  std::int64_t of_buffer = 0;
  bool too_long = false;
  bool write_failed = false;

  bool writing() const { return !too_long && !write_failed; }
};

// The pass always gets its buffer back: the pieces are written from between
// the buffer-fulls, on this thread.
std::uint8_t* take_piece(void* context, std::uint8_t* piece, std::int64_t length) {
  auto& output = *static_cast<streamed_output*>(context);
  output.total += length;
  output.of_buffer += length;
  if (!output.writing()) return piece;
  if (output.total > largest_size) {
    output.too_long = true;
    abandon_outfile();
  } else if (output.outfile(piece, length) == nullptr) {
    // The outfile is back as it was already.
    output.write_failed = true;
  }
  return piece;
}

// Fewer bytes than this are not worth a pass of their own.
constexpr std::int64_t smallest_search = 64 * 1024;

}  // namespace

bool fill_stream_buffer(input_stream& input, stream_buffer& buffer, std::int64_t least) {
  while (buffer.held < std::min(least, buffer.capacity)) {
    const std::int64_t room = std::min<std::int64_t>(buffer.capacity - buffer.held, largest_size);
    const std::int32_t got =
        input.read_window(input.context, buffer.data + buffer.held, static_cast<std::int32_t>(room));
    if (got == 0) return false;
    buffer.held += got;
  }
  return true;
}

std::int64_t stream_through_pass(stream_job job, input_stream& input, stream_buffer& buffer,
                                 const outfile_description& outfile) {
  outfile_pieces pieces;
  open_outfile_pieces(outfile, pieces);
  const bool opened = pieces.outcome == write_outcome::written;
  if (!opened || !outfile_hidden()) {
    // Nothing was written: the input held whole takes the run from here,
    // with whatever the outfile answers then.
    if (opened) abandon_outfile();
    release_outfile_pieces(pieces);
    return stream_not_taken;
  }

  streamed_output output;
  output.outfile = outfile_piece_sink(pieces);
  const piece_sink sink{take_piece, &output};
  const std::int64_t growth = static_cast<std::int64_t>(job.replace_length) - job.find_length;
  std::int64_t count = 0;
  bool zero_byte = false;
  // Each read is searched and written before the next, as a pipe delivers
  // it: whoever writes the pipe then refills it while this run writes, and
  // the data is still in the cache. Waiting for a full buffer instead lets
  // the pipe's writer and this run take turns, and a run on two processors
  // took twice as long.
  const std::int64_t least_searched = std::max<std::int64_t>(smallest_search, 2 * std::int64_t{job.find_length});
  for (bool more = true; more;) {
    more = fill_stream_buffer(input, buffer, least_searched);
    job.data = buffer.data;
    job.data_length = static_cast<std::int32_t>(buffer.held);
    // An occurrence can run past the end of the buffer only while more of
    // the window is to come.
    job.held_back = more ? job.find_length - 1 : 0;
    output.of_buffer = 0;
    const std::int64_t found = stream_replace(job, pieces.buffer, pieces.piece_size, sink);
    if (found == zero_byte_met) {
      zero_byte = true;
      break;
    }
    count += found;
    const std::int64_t consumed = output.of_buffer - found * growth;
    buffer.held -= consumed;
    std::memmove(buffer.data, buffer.data + consumed, static_cast<std::size_t>(buffer.held));
  }

  // What the input does after the window still outranks all of this.
  if (zero_byte && output.writing()) abandon_outfile();
  release_outfile_pieces(pieces);
  input.read_to_end(input.context);
  if (zero_byte) refuse_binary_input();
  if (output.too_long) fatal_error("Memory allocation/write error.");
  finish_outfile_pieces(pieces, outfile.name);
  return count;
}

}  // namespace vop

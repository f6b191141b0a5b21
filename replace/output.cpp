#include "replace/output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/parameter_text.h"
#include "platform/console.h"
#include "platform/input_map.h"
#include "platform/memory.h"
#include "platform/outfiles.h"
#include "platform/piece_writer.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/passes.h"
#include "replace/search.h"

namespace vop {

namespace {

// The output goes out in pieces of this size from one buffer, which then
// stays in the cache instead of the whole output passing through memory.
// Not a power of two: on Linux (ext4, with the file cache in large blocks),
// writes of exactly 1 MiB at multiples of 1 MiB now and then stall in the
// kernel, and a 512 MiB output took up to 8 times as long; pieces of another
// size were not seen to.
constexpr std::int64_t output_piece_size = 1000000;

void end_with(write_outcome outcome, const std::string& outfile) {
  switch (outcome) {
    case write_outcome::written:
      return;
    case write_outcome::cannot_create:
      fatal_error("Can not create the outfile: \"" + outfile + "\"");
    case write_outcome::cannot_write:
    case write_outcome::length_needed:
      fatal_error("Can not write the outfile: \"" + outfile + "\"");
    case write_outcome::already_exists:
      // The name was taken while the run worked, as if it had been there at
      // the check.
      fatal_error("The outfile \"" + outfile + "\" already exists.");
  }
}

// The smallest piece: a small input needs no more than a piece its own
// size, but its output can be longer than it, and a piece of a page still
// takes most such outputs in one write.
constexpr std::int64_t smallest_piece_size = 4096;

std::int64_t piece_size_for(const stream_job& job) {
  return std::min<std::int64_t>(output_piece_size, std::max<std::int64_t>(job.data_length, smallest_piece_size));
}

std::uint8_t* piece_buffer(std::int64_t piece_size) {
  std::uint8_t* buffer = alloc_block(piece_size + piece_slack);
  if (buffer == nullptr) fatal_error("Memory allocation/write error.");
  return buffer;
}

// The buffers the output's pieces are built in: one, written from between
// the pass's pieces, or two, where the piece writer writes each piece on a
// second thread while the pass fills the other. The second is wanted only
// where it helps (the run's plan says where) and only taken when it can
// be had, memory and thread alike; without it the run is as it would be on
// one CPU.
struct output_pieces {
  std::int64_t piece_size = 0;
  std::uint8_t* buffers[2] = {nullptr, nullptr};
  bool beside = false;  // the piece writer is writing them
};

bool wants_writer(const stream_job& job) {
  switch (told_writer_choice()) {
    case writer_choice::always:
      return true;
    case writer_choice::never:
      return false;
    case writer_choice::as_planned:
      break;
  }
  return job.pieces_written_beside;
}

output_pieces ready_pieces(const stream_job& job) {
  output_pieces pieces;
  pieces.piece_size = piece_size_for(job);
  pieces.buffers[0] = piece_buffer(pieces.piece_size);
  if (wants_writer(job)) pieces.buffers[1] = alloc_block(pieces.piece_size + piece_slack);
  return pieces;
}

void write_beside_with(output_pieces& pieces, piece_write write) {
  pieces.beside = pieces.buffers[1] != nullptr && start_piece_writer(write);
}

// Hands the piece to the piece writer and gives the pass the other buffer,
// which the writer is done with by then; nullptr once a piece has failed.
std::uint8_t* hand_on_beside(const output_pieces& pieces, std::uint8_t* piece, std::int64_t length) {
  if (!hand_to_piece_writer(piece, length)) return nullptr;
  return piece == pieces.buffers[0] ? pieces.buffers[1] : pieces.buffers[0];
}

// Waits for the piece writer to write what it has and stop, then lets the
// buffers go: false when a piece it had could not be written.
bool finish_pieces(output_pieces& pieces) {
  const bool written = !pieces.beside || stop_piece_writer();
  pieces.beside = false;
  for (std::uint8_t*& buffer : pieces.buffers) {
    if (buffer != nullptr) free_block(buffer);
    buffer = nullptr;
  }
  return written;
}

// Where the pieces of standard output go. The console is taken with the
// first piece: an empty output writes nothing, so it is not even taken.
struct console_sink {
  const output_pieces* pieces = nullptr;
  bool taken = false;
};

bool write_console_piece(const std::uint8_t* piece, std::int64_t length) {
  return write_output(piece, static_cast<std::int32_t>(length)) == length;
}

std::uint8_t* to_console(void* context, std::uint8_t* piece, std::int64_t length) {
  auto& console = *static_cast<console_sink*>(context);
  if (!console.taken) {
    open_console();
    console.taken = true;
  }
  if (console.pieces->beside) return hand_on_beside(*console.pieces, piece, length);
  return write_console_piece(piece, length) ? piece : nullptr;
}

std::int64_t write_to_standard_output(const stream_job& job) {
  output_pieces pieces = ready_pieces(job);
  write_beside_with(pieces, write_console_piece);
  console_sink console{&pieces};
  std::int64_t count = stream_replace(job, pieces.buffers[0], pieces.piece_size, piece_sink{to_console, &console});
  if (!finish_pieces(pieces)) count = -1;
  if (console.taken) close_console();
  // The reports would claim a run whose output never arrived.
  if (count < 0) fatal_error("Can not write the output data.");
  confirm_input_whole();
  return count;
}

// Where the pieces of the outfile go, and why the last one could not be
// written; the outfile is then back as it was.
struct outfile_sink {
  const output_pieces* pieces = nullptr;
  write_outcome outcome = write_outcome::written;
};

std::uint8_t* to_outfile(void* context, std::uint8_t* piece, std::int64_t length) {
  auto& outfile = *static_cast<outfile_sink*>(context);
  if (outfile.pieces != nullptr && outfile.pieces->beside) return hand_on_beside(*outfile.pieces, piece, length);
  outfile.outcome = write_outfile(piece, length);
  return outfile.outcome == write_outcome::written ? piece : nullptr;
}

bool holds_zero_byte(const stream_job& job) {
  return std::memchr(job.data, 0, static_cast<std::size_t>(job.data_length)) != nullptr;
}

std::int64_t write_to_outfile(stream_job job, std::int64_t output_length, const outfile_description& outfile) {
  output_pieces pieces = ready_pieces(job);
  write_outcome opened = open_outfile(outfile, output_length);
  if (opened == write_outcome::length_needed) {
    // The plan counts first for an outfile it knows to be written where it
    // stands; this one turned out so only when it was opened (no temporary
    // file could be made beside it). Counting cannot fail, so it changes no
    // message: the outfile is opened again, now for its exact length.
    const data_survey survey = survey_data(job, job.test_for_zero, kept_positions{});
    if (survey.zero_byte) {
      finish_pieces(pieces);
      refuse_zero_bytes();
    }
    job.test_for_zero = false;
    opened =
        open_outfile(outfile, output_length_for(job.data_length, job.find_length, job.replace_length, survey.count));
  }
  // Binary data is refused before any other failure, and before a byte
  // reaches an outfile that is not hidden: the plan let the test wait for a
  // hidden outfile, which this one may have turned out not to be.
  if (job.test_for_zero && (opened != write_outcome::written || !outfile_hidden())) {
    if (holds_zero_byte(job)) {
      if (opened == write_outcome::written) abandon_outfile();
      finish_pieces(pieces);
      refuse_zero_bytes();
    }
    job.test_for_zero = false;
  }
  if (opened != write_outcome::written) finish_pieces(pieces);
  end_with(opened, outfile.name);
  write_beside_with(pieces, write_outfile_piece);
  outfile_sink sink{&pieces};
  std::int64_t count = stream_replace(job, pieces.buffers[0], pieces.piece_size, piece_sink{to_outfile, &sink});
  // A piece the writer could not write leaves the outfile to this thread to
  // give up, now that the writer has stopped. Binary data is refused before
  // a failed write, as when the pass stops at the piece that failed.
  if (!finish_pieces(pieces) && count != zero_byte_met) {
    abandon_outfile();
    sink.outcome = write_outcome::cannot_write;
    count = -1;
  }
  if (count == zero_byte_met) {
    abandon_outfile();
    refuse_zero_bytes();
  }
  // The output was made from what the input held; it goes in place only if
  // that was all of it. An input that changed under the run also makes the
  // output longer or shorter than announced, which the outfile refuses: the
  // input is what failed then.
  confirm_input_whole();
  if (count < 0) end_with(sink.outcome, outfile.name);
  end_with(close_outfile(), outfile.name);
  return count;
}

}  // namespace

void open_outfile_pieces(const outfile_description& outfile, outfile_pieces& pieces) {
  pieces.piece_size = output_piece_size;
  pieces.buffer = piece_buffer(pieces.piece_size);
  pieces.outcome = open_outfile(outfile, length_unknown);
}

namespace {

// Written on this thread, as they come.
std::uint8_t* to_outfile_pieces(void* context, std::uint8_t* piece, std::int64_t length) {
  auto& pieces = *static_cast<outfile_pieces*>(context);
  outfile_sink sink;
  std::uint8_t* const next = to_outfile(&sink, piece, length);
  pieces.outcome = sink.outcome;
  return next;
}

}  // namespace

piece_sink outfile_piece_sink(outfile_pieces& pieces) { return piece_sink{to_outfile_pieces, &pieces}; }

void release_outfile_pieces(outfile_pieces& pieces) {
  if (pieces.buffer != nullptr) free_block(pieces.buffer);
  pieces.buffer = nullptr;
}

void end_with_outcome(write_outcome outcome, const std::string& outfile) { end_with(outcome, outfile); }

void finish_outfile_pieces(outfile_pieces& pieces, const std::string& outfile) {
  release_outfile_pieces(pieces);
  end_with(pieces.outcome, outfile);
  end_with(close_outfile(), outfile);
}

bool names_standard_output(const std::string& outfile) {
  return strings_equal(outfile, "-s") || strings_equal(outfile, "s");
}

std::int64_t write_result(const stream_job& job, std::int64_t output_length, const outfile_description& outfile) {
  if (outfile.standard_output) return write_to_standard_output(job);
  return write_to_outfile(job, output_length, outfile);
}

}  // namespace vop

// Writing the output to standard output or the outfile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outfiles.h"
#include "replace/passes.h"

namespace vop {

// Whether the outfile parameter stands for standard output ("-s" or "s").
bool names_standard_output(const std::string& outfile);

// Runs the streamed pass with its pieces going to standard output or the
// outfile (appended to, created or replaced, as its mode says), for
// an output of exactly output_length bytes (which standard output does
// without: -1 there when it is not known). Returns the number of
// occurrences. A failed write ends the run with its message and no report.
std::int64_t write_result(const stream_job& job, std::int64_t output_length, const outfile_description& outfile);

// The outfile of a run that writes its output while its input is still
// being read: opened for an output of unknown length, handed the pieces
// through outfile_piece_sink, then put in place by finish_outfile_pieces.
struct outfile_pieces {
  // The piece buffer, of piece_size + piece_slack bytes (replace/passes.h).
  std::uint8_t* buffer = nullptr;
  std::int64_t piece_size = 0;
  // What the open answered, then why the last piece could not be written
  // (the outfile is then back as it was, and takes no more pieces).
  write_outcome outcome = write_outcome::written;
};

// Gets the piece buffer and opens the outfile; the outcome tells whether it
// opened (written).
void open_outfile_pieces(const outfile_description& outfile, outfile_pieces& pieces);

// The sink that writes each piece to the opened outfile.
piece_sink outfile_piece_sink(outfile_pieces& pieces);

// Frees the piece buffer.
void release_outfile_pieces(outfile_pieces& pieces);

// Ends the run with the message for what the outfile answered, unless it
// was written.
void end_with_outcome(write_outcome outcome, const std::string& outfile);

// After the last piece: the outfile put in place, or the run ended with the
// message for the piece or the close that failed.
void finish_outfile_pieces(outfile_pieces& pieces, const std::string& outfile);

}  // namespace vop

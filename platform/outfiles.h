// Writing the output to a named outfile. Names are passed as the user typed
// them. No outfile is ever left half-written or emptied: a failure at any
// point leaves the outfile as it was before the run (an append is cut back,
// a file this run created is removed), and so do the termination signals and
// console events that end the run while the output is being written.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

enum class write_outcome {
  written,
  cannot_create,
  cannot_write,
  already_exists,
  // The outfile is written where it stands, which needs the output's length
  // before the first byte; nothing was changed.
  length_needed,
};

// The length given to open_outfile when the output's length is not known
// before it is written.
inline constexpr std::int64_t length_unknown = -1;

enum class outfile_mode {
  // A new file. A file of that name that appears while the run works is
  // never replaced: the run ends with already_exists.
  create,
  // The existing file's content is replaced (or a new file made).
  overwrite,
  // The output follows the existing content (or a new file is made).
  append,
};

// Readies the outfile for an output of exactly length bytes (or of any
// length, with length_unknown), which then arrives through write_outfile in
// order and is put in place by close_outfile. Nothing is visible under the outfile's name before
// close_outfile succeeds, except where the system allows no other way (a
// device, a pipe, a file with several names), and an append.
write_outcome open_outfile(const std::string& name, outfile_mode mode, std::int64_t length);

// The next piece of the output; the bytes need not stay valid after the call.
// On failure the outfile is already back as it was and no further call is
// made. More bytes than announced (when announced) is a failure.
write_outcome write_outfile(const std::uint8_t* data, std::int64_t count);

// After the last piece: the complete output in place under the outfile's
// name. Fewer bytes than announced is a failure, and the outfile is back as
// it was.
write_outcome close_outfile();

// Gives the open outfile up: it is back as it was, as after a failed write.
void abandon_outfile();

// Whether the open outfile gets its output unseen until close_outfile (a
// temporary file, which abandon_outfile removes without a trace): what is
// written may then still be taken back unnoticed.
bool outfile_hidden();

// Whether an outfile of that name, opened in that mode, would be hidden as
// things stand: a new or replaced file with no other name. A guess made
// before opening, which outfile_hidden confirms.
bool outfile_would_be_hidden(const std::string& name, outfile_mode mode);

}  // namespace vop

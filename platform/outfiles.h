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

// What the run needs to know of the outfile before it opens it, from one
// look at its name: the name is resolved once here, and the open writes to
// what was resolved.
struct outfile_description {
  // Set by the caller where the outfile parameter stands for standard output
  // (which then only its name's entry, looked at as for any outfile, matters).
  bool standard_output = false;
  outfile_mode mode = outfile_mode::create;
  std::string name;  // as the user typed it
  // The name as the system takes it, with a link at it followed once to the
  // file it points to, which need not exist yet; resolved is false when the
  // name cannot be taken or resolved, and the open then fails as a failed
  // create. through_link tells of a link that leads to something without a
  // path of its own (an open pipe, say): it is opened through, as it is.
  std::string path;
  bool resolved = false;
  bool through_link = false;
  // A non-directory entry is there, readable or not (a link whose target is
  // missing too: writing to its name would create that target).
  bool exists = false;
  // Opened in its mode, it would get the output unseen (see outfile_hidden),
  // as things stand now.
  bool would_be_hidden = false;
  // Whatever the run writes to it can be taken back at the end of the
  // program, as the input mapping needs (see platform/input_map.h).
  bool can_be_taken_back = false;
  // It would be written where it stands, which needs the output's length
  // before the first byte (open_outfile answers length_needed otherwise).
  bool length_needed_first = false;
};

// The outfile of that name, to be written in that mode.
outfile_description describe_outfile(const std::string& name, outfile_mode mode);

// Readies the outfile for an output of exactly length bytes (or of any
// length, with length_unknown), which then arrives through write_outfile in
// order and is put in place by close_outfile. Nothing is visible under the outfile's name before
// close_outfile succeeds, except where the system allows no other way (a
// device, a pipe, a file with several names), and an append.
write_outcome open_outfile(const outfile_description& outfile, std::int64_t length);

// The same, describing the outfile first.
write_outcome open_outfile(const std::string& name, outfile_mode mode, std::int64_t length);

// The next piece of the output; the bytes need not stay valid after the call.
// On failure the outfile is already back as it was and no further call is
// made. More bytes than announced (when announced) is a failure.
write_outcome write_outfile(const std::uint8_t* data, std::int64_t count);

// The same for the piece writer's thread (platform/piece_writer.h): a failed
// piece leaves the outfile as it stands, and the thread that opened it gives
// it up (abandon_outfile) once the writer has stopped. False on failure.
bool write_outfile_piece(const std::uint8_t* data, std::int64_t count);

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

}  // namespace vop

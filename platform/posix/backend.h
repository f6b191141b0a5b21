// What the pieces of the POSIX backend offer one another; nothing outside
// platform/posix uses this header.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/piece_writer.h"

namespace vop::posix {

// The helpers of this backend that can fail answer as the system calls do:
// -1 with errno telling why, or else 0 or what was asked for (a descriptor,
// a count). What a helper finds besides goes to an out-parameter. A question
// (whether the address lies in the mapping) answers with a bool.

// Writes every byte to the descriptor unless a call fails, continuing
// partial writes and riding out interruptions: count, or -1.
std::int64_t write_fully(int fd, const std::uint8_t* data, std::int64_t count);

// Closes the descriptor; an interrupted close has released it all the same,
// so only another failure counts: 0, or -1.
int close_cleanly(int fd);

// One read of at most capacity bytes, riding out interruptions: the count,
// 0 at the end, or -1.
std::int64_t read_once(int fd, std::uint8_t* buffer, std::int64_t capacity);

// The name as the system takes it, in path: a backslash becomes "/". -1
// (EINVAL) for a name the system cannot take at all (one holding a NUL byte).
int system_name(const std::string& name, std::string& path);

// The outfile's name as the system takes it, in path, with a symbolic link
// at that name followed once to the file it points to, which need not exist
// yet; -1 when the name cannot be taken or resolved. through_link tells of a
// link that leads to something without a path (an open pipe, say): the name
// is left as it is and must be opened through.
int outfile_path(const std::string& name, std::string& path, bool& through_link);

// The directory part of a path with its trailing "/", or "" for a bare name.
std::string directory_of(const std::string& path);

// The descriptor of an open file of the file table, or -1.
int descriptor_of_file(file_id file);

// Whether the address lies in the mapped input; a fault there means the file
// shrank under the mapping, which report_mapped_input_fault reports.
bool inside_mapped_input(const void* address);
[[noreturn]] void report_mapped_input_fault();

// Before a file is written where it stands: when it is the mapped input, the
// mapping first takes a copy of each of its pages, so that it keeps the old
// bytes. 0, or -1 when that cannot be done.
int keep_mapped_input_apart(int fd);

void keep_arguments(int argc, char** argv);
void reset_console();
void reset_file_table();

// Opens the name, retrying where the system asks to be asked again (EINTR,
// EAGAIN): the descriptor, or -1.
int open_retrying(const char* path, int flags, mode_t mode);
// The same for a name relative to an open directory.
int openat_retrying(int dir, const char* path, int flags, mode_t mode);

// Holds the console-event signals (hang-up, interrupt, termination) until
// release_console_events puts back the mask from before: around the steps
// that record or retire what undoing the outfile takes, so a signal never
// finds a half-made record, and for the whole of an in-place write, which
// must not stop half-way.
sigset_t hold_console_events();
void release_console_events(const sigset_t& before);
void register_console_event_handler();

// Puts the unfinished outfile back as it was before the run: removes the
// named temporary file or the outfile this run created, cuts an append back,
// writes back the old content of an in-place write. Async-signal-safe, for
// the signal handlers and the end-of-program cleanup.
void undo_unfinished_outfile();
// Forgets any record of an unfinished outfile (start-up).
void forget_unfinished_outfile();

// What the fault plan told of the piece writer (told_writer_choice).
extern writer_choice told_writer;

// Puts back the fault handling that was in force before the crash handler
// was installed.
void restore_fault_handling();

// The end-of-program cleanup: crash handling put back, every file still open
// closed, an unfinished outfile put back as it was. Async-signal-safe.
void end_of_program_cleanup();

}  // namespace vop::posix

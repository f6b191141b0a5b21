// What the pieces of the POSIX backend offer one another; nothing outside
// platform/posix uses this header.
#pragma once

#include <cstdint>
#include <string>

namespace vop::posix {

// Writes every byte to the descriptor unless a call fails, continuing
// partial writes and riding out interruptions. Returns how many went out.
std::int64_t write_fully(int fd, const std::uint8_t* data, std::int64_t count);

// Whether every byte of a write of length bytes went out (none for a length
// of 0 or less).
bool wrote_everything(int fd, const std::uint8_t* data, std::int32_t length);

// Closes the descriptor; an interrupted close has released it all the same,
// so only another failure counts.
bool closed_cleanly(int fd);

// One read of at most capacity bytes, riding out interruptions; 0 at the end,
// -1 on failure.
std::int64_t read_once(int fd, std::uint8_t* buffer, std::int64_t capacity);

// The name as the system takes it: a backslash becomes "/". False for a name
// the system cannot take at all (one holding a NUL byte).
bool system_name(const std::string& name, std::string& path);

// The outfile's name as the system takes it, with a symbolic link at that
// name followed once to the file it points to, which need not exist yet.
// False when the name cannot be taken or resolved. through_link tells of a
// link that leads to something without a path (an open pipe, say): the name
// is left as it is and must be opened through.
bool outfile_path(const std::string& name, std::string& path, bool& through_link);

// The directory part of a path with its trailing "/", or "" for a bare name.
std::string directory_of(const std::string& path);

void keep_arguments(int argc, char** argv);
void reset_console();
void reset_file_table();

// Blocks the console-event signals, then puts back the mask from before, around the steps that
// create or retire the temporary outfile, so a signal never finds one that is
// not on record.
void block_console_events();
void unblock_console_events();
void register_console_event_handler();

// The temporary outfile on record, if any. Creating one records it; commit
// renames it over the target; discard removes it. Removal on the
// end-of-program and signal paths uses async-signal-safe calls only.
int create_pending_outfile(const std::string& target);
bool commit_pending_outfile(const std::string& target);
void discard_pending_outfile();
void remove_pending_outfile();
void forget_pending_outfile();

// Puts back the fault handling that was in force before the crash handler
// was installed.
void restore_fault_handling();

// The end-of-program cleanup: crash handling put back, every file still open
// closed, a pending temporary outfile removed. Async-signal-safe.
void end_of_program_cleanup();

}  // namespace vop::posix

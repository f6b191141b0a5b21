// The record of what undoing the unfinished outfile takes, and the steps on
// files that the undo is made of. The signal handlers and the end-of-program
// cleanup undo by the record (undo_unfinished_outfile in backend.h), so it is
// plain static data, changed only while the console events are held, and
// every step here is async-signal-safe and allocates nothing. Nothing outside
// platform/posix/outfiles.cpp uses this header.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vop::posix {

// Steps on open files that ride out interruptions and move their bytes
// through a static buffer: 0, or -1 with errno, as the backend's helpers
// answer (backend.h).
int write_at(int fd, const std::uint8_t* data, std::int64_t count, std::int64_t offset);
// Fewer bytes than asked for (the file ended first) is a failure too (EIO).
int read_at(int fd, std::uint8_t* buffer, std::int64_t count, std::int64_t offset);
int truncate_to(int fd, off_t length);
// Copies [0, count) from one file to the same place in the other.
int copy_between(int from, int to, off_t count);
// Writes zeros over [from, to).
int write_zeros(int fd, off_t from, off_t to);

// What a failure or a console event must undo; each replaces the record
// before it.
// A name to remove: the outfile's path (dir_fd AT_FDCWD), or a temporary
// name in the outfile's directory, open as dir_fd.
void record_name_to_remove(int dir_fd, const std::string& name);
// An append: the file, through a descriptor of its own, cut back to its
// former length.
void record_cut_back(int fd, off_t former_length);
// An in-place write: the old bytes [0, kept) written back from memory, or
// else from the file kept_in_file (-1 for none), and the file cut to its
// former length.
void record_restore(int fd, off_t former_length, const std::uint8_t* kept_in_memory, int kept_in_file, off_t kept);

// The name and the former length on record.
const char* recorded_name();
off_t recorded_former_length();

}  // namespace vop::posix

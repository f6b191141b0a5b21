// The file service for reading and for the tests by name. Names are passed
// as the user typed them; each platform maps them to its own form. Every open
// file is kept in a table so that the end of the process closes whatever is
// still open.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

using file_id = int;
inline constexpr file_id no_file = -1;

// Opens an existing file for reading, with read sharing. A directory, a
// missing file or a name the system refuses gives no_file.
file_id open_for_reading(const std::string& name);

// What read_file answers for a read that failed, as opposed to one that met
// the end of the file.
inline constexpr std::int64_t read_failed = -1;

// Reads count bytes from the current position, continuing short reads and
// riding out interruptions. The number read: fewer than count only when the
// file ended first; read_failed when a read failed (whatever had arrived
// before).
std::int64_t read_file(file_id file, std::uint8_t* buffer, std::int64_t count);

// Moves the read position to offset bytes from the start; false when the
// system refuses.
bool seek_file(file_id file, std::int64_t offset);

void close_file(file_id file);

// Closes every file still open (the end-of-program cleanup).
void close_all_files();

// The size of the entry of that name; -1 when there is none or it is a
// directory.
std::int64_t size_by_name(const std::string& name);

// Whether the directory part of an outfile (empty for the current
// directory, otherwise ending with its separator) names an existing
// directory.
bool directory_exists(const std::string& directory_part);

// Whether a non-directory entry of that name exists, readable or not.
bool file_entry_exists(const std::string& name);

}  // namespace vop

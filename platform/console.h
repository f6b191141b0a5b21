// Console lines and the raw standard streams.
#pragma once

#include <cstdint>
#include <string_view>

namespace vop {

// Takes the standard handles afresh; until the first call, nothing is written
// to or read from them. On Windows the first call also registers the
// console-event handler (POSIX installs its signal handlers at start-up).
// Every user of the console brackets its lines with open_console/close_console.
void open_console();
void close_console();

// Writes the text followed by CR LF to standard output in one write call.
// A line that cannot be written is dropped silently.
void print_line(std::string_view text);

// Writes the bytes unchanged to standard output. A write the system accepts
// only in part is continued until every byte is out or a call fails.
// Returns count when every byte went out, less when a call failed.
std::int32_t write_output(const std::uint8_t* data, std::int32_t count);

// One read from standard input of at most capacity bytes, riding out
// interruptions: the number read, 0 at the end of the input, or -1 when the
// read failed.
std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity);

// Lets standard input's pipe hold up to bytes where the system allows (as
// much of it as allowed), so that each read takes more at once. Nothing
// where standard input is no pipe or the system refuses; the reads work
// either way.
void enlarge_input_pipe(std::int32_t bytes);

// Whether standard output is a pipe (or, on POSIX, a socket): what goes out
// is taken by whoever reads it, while it is written. False where that cannot
// be told.
bool output_is_pipe();

}  // namespace vop

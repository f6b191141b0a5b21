// What the Win32 service files share among themselves. Nothing outside
// platform/win32 includes this.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/piece_writer.h"
#include "platform/win32/system_calls.h"

namespace vop::win32 {

// The pool for line buffers and other service-internal memory.
HANDLE general_pool();

// The module handle taken at start-up (the program's own).
HMODULE own_module();

// Keeps the split arguments for argument_count/argument_text.
void keep_arguments(int argc, char** argv);

// Creates the pool for memory blocks.
void start_block_pool();

// Empties the table of open files.
void reset_file_table();

// Enters a handle into the table of open files; no_file (and the handle
// closed) when the table is full.
file_id enter_file(HANDLE handle);

// The handle of an open file, or INVALID_HANDLE_VALUE.
HANDLE file_handle(file_id file);

// Takes the file out of the table and closes its handle; false when the
// close fails or the file was not open.
bool close_entered_file(file_id file);

// What the fault plan told of the piece writer (told_writer_choice).
extern writer_choice told_writer;

// Writes every byte unless a call fails, continuing partial writes. Returns
// how many went out.
std::int64_t write_fully(HANDLE handle, const std::uint8_t* data, std::int64_t count);

// Whether every byte of a write of count bytes went out (none for a count of
// 0 or less).
bool wrote_everything(HANDLE handle, const std::uint8_t* data, std::int64_t count);

// Reads count bytes, continuing short reads: the number read, fewer only at
// the end of the file, or read_failed.
std::int64_t read_fully(HANDLE handle, std::uint8_t* buffer, std::int64_t count);

// Readies the guard that the outfile steps and the console-event thread
// share.
void start_outfile_guard();

// Puts an outfile that is not complete back as it was before the run (a
// temporary file removed, an append cut back, an in-place write undone) and
// keeps every later step off it. An in-place write in progress on the main
// thread is waited for. Safe to call from the console-event thread.
void undo_unfinished_outfile();

// Whether the address lies in the mapped input, and the message that a
// fault there (the file failed under the mapping) ends the run with.
bool inside_mapped_input(const void* address);
std::string_view mapped_input_fault_message();

// On the console-event thread: the outfile put back, and the main thread
// stopped at its next step on it, since the event ends the process.
void take_console_event();

// On the main thread, before each step on the outfile and before the
// process ends: a console event that has arrived ends the process itself.
void yield_to_console_event();

// Runs the step as a step on the outfile: after a console event that has
// arrived has ended the process, and with the console-event thread kept
// from the outfile until it is over.
void as_outfile_step(void (*step)());

// Crash handling ends: the fault filter in force before installation is put
// back.
void restore_fault_handling();

// Once per process: fault filter put back, an outfile that is not complete
// put back, open files closed. Safe to call from the console-event thread.
void end_of_program_cleanup();

// Registers the console-event handler (once; later calls change nothing).
void register_console_event_handler();

// What the system calls on a console event, on a thread of its own.
BOOL WINAPI on_console_event(DWORD event);

}  // namespace vop::win32

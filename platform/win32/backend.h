// What the Win32 service files share among themselves. Nothing outside
// platform/win32 includes this.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "platform/files.h"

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

// Writes every byte unless a call fails, continuing partial writes. Returns
// how many went out.
std::int64_t write_fully(HANDLE handle, const std::uint8_t* data, std::int64_t count);

// Whether every byte of a write of count bytes went out (none for a count of
// 0 or less).
bool wrote_everything(HANDLE handle, const std::uint8_t* data, std::int64_t count);

// The temporary outfile being written, removed by the end-of-program cleanup
// and on console events. The name must stay valid until it is withdrawn.
void set_pending_outfile(const char* name);
// Forgets the pending temporary file; true when it was still pending (so the
// caller still has to remove it).
bool withdraw_pending_outfile();
void remove_pending_outfile();

// Crash handling ends: the fault filter in force before installation is put
// back.
void restore_fault_handling();

// Once per process: fault filter put back, open files closed, a pending
// temporary outfile removed. Safe to call from the console-event thread.
void end_of_program_cleanup();

// Registers the console-event handler (once; later calls change nothing).
void register_console_event_handler();

}  // namespace vop::win32

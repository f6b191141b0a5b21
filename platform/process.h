// Service start-up, the fatal-error path, process end and fault handling.
#pragma once

#include <cstdint>
#include <string_view>

namespace vop {

// The fault code of a memory access fault; every other code is "unknown".
inline constexpr std::uint32_t access_violation_code = 0xC0000005u;

// Readies the services before anything else of the run: the fault plan, the
// file table and what else the backend keeps for the run (its memory pools,
// the console and its events, the record of an unfinished outfile). argc/argv
// are kept for platforms that hand over split arguments.
void start_services(int argc, char** argv);

// End-of-program cleanup (crash handling put back, every file still open
// closed, an unfinished outfile put back as it was), then the process ends.
[[noreturn]] void end_process(std::uint32_t exit_code);

// CR LF, the message, CR LF on standard output, then exit code 1.
[[noreturn]] void fatal_error(std::string_view message);

// Installs the handler that every unhandled fault and every uncaught
// exception ends in; it does not return.
//
// Memory exhaustion has one owner each way. A C++ allocation that fails (a
// vector or string growing) never throws: the new-handler installed here
// ends the run with "Memory allocation/write error." on the spot, so no code
// of the run catches std::bad_alloc. The blocks of platform/memory.h answer
// nullptr instead, and their callers end the run with their own message.
void install_crash_handler(void (*handler)());

// The code of the fault being handled.
std::uint32_t fault_code();

// Reports the fault being handled through fatal_error.
[[noreturn]] void crash_handler();

}  // namespace vop

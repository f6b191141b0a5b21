// What the platform tells about the command line and the program file.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

// The raw command line when the platform delivers one as a single string
// (program name first), or nullptr when it hands over split arguments.
const char* raw_command_line();

// The split arguments after the program name, for platforms without a raw
// command line.
std::int32_t argument_count();
std::string argument_text(std::int32_t index);

// The full path of the running program file; empty when the system reports
// none.
std::string program_path();

}  // namespace vop

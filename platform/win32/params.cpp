// The command line and the program file, as Windows reports them.
#include "platform/params.h"

#include <cstring>

#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

int kept_argc = 0;
char** kept_argv = nullptr;

}  // namespace

void keep_arguments(int argc, char** argv) {
  kept_argc = argc;
  kept_argv = argv;
}

}  // namespace win32

// The parameters are split from this line by the program's own rules, not
// by the runtime's argv rules.
const char* raw_command_line() { return GetCommandLineA(); }

std::int32_t argument_count() { return win32::kept_argc > 1 ? win32::kept_argc - 1 : 0; }

std::string argument_text(std::int32_t index) {
  if (index < 0 || index + 1 >= win32::kept_argc || win32::kept_argv == nullptr) return std::string();
  const char* text = win32::kept_argv[index + 1];
  return text != nullptr ? std::string(text) : std::string();
}

std::string program_path() {
  // Room for 260 bytes; a longer path comes back cut short.
  char path[MAX_PATH];
  const DWORD written = GetModuleFileNameA(win32::own_module(), path, MAX_PATH);
  if (written == 0) return std::string();
  return std::string(path, strnlen(path, written));
}

}  // namespace vop

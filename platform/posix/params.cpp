#include "platform/params.h"

#include <limits.h>
#include <unistd.h>

#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

namespace vop {
namespace {
int kept_argc = 0;
char** kept_argv = nullptr;
}  // namespace

namespace posix {
void keep_arguments(int argc, char** argv) {
  kept_argc = argv != nullptr ? argc : 0;
  kept_argv = argv;
}
}  // namespace posix

// The shell has split the line already; the words arrive as they are.
const char* raw_command_line() { return nullptr; }

std::int32_t argument_count() { return kept_argc > 1 ? kept_argc - 1 : 0; }

std::string argument_text(std::int32_t index) {
  if (index < 0 || index >= argument_count() || kept_argv[index + 1] == nullptr) return std::string();
  return kept_argv[index + 1];
}

// Where the system names the running program's file, that name; elsewhere
// the name it was started by, which for a link is the link's own.
std::string program_path() {
#if VOP_HAVE_PROC_FILES
  char path[PATH_MAX];
  const ssize_t length = sys.readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
    return std::string(path, static_cast<std::size_t>(length));
  }
#endif
  if (kept_argc > 0 && kept_argv[0] != nullptr) return kept_argv[0];
  return std::string();
}

}  // namespace vop

// The temporary file an outfile is written to before it is renamed into
// place. Its path lives in a static buffer so that the signal handlers and
// the end-of-program cleanup can remove it without touching the heap.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/backend.h"

namespace vop::posix {
namespace {

char pending_path[PATH_MAX + 32];
volatile sig_atomic_t pending = 0;

constexpr char temporary_pattern[] = ".vop-XXXXXX";

}  // namespace

int create_pending_outfile(const std::string& target) {
  const std::string pattern = directory_of(target) + temporary_pattern;
  if (pattern.size() >= sizeof pending_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  block_console_events();
  std::memcpy(pending_path, pattern.c_str(), pattern.size() + 1);
  const int fd = mkostemp(pending_path, O_CLOEXEC);
  const int saved_errno = errno;
  if (fd >= 0) pending = 1;
  unblock_console_events();
  errno = saved_errno;
  return fd;
}

bool commit_pending_outfile(const std::string& target) {
  block_console_events();
  const bool renamed = rename(pending_path, target.c_str()) == 0;
  if (!renamed) unlink(pending_path);
  pending = 0;
  unblock_console_events();
  return renamed;
}

void discard_pending_outfile() {
  block_console_events();
  remove_pending_outfile();
  unblock_console_events();
}

void remove_pending_outfile() {
  if (!pending) return;
  pending = 0;
  unlink(pending_path);
}

void forget_pending_outfile() { pending = 0; }

}  // namespace vop::posix

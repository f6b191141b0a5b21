// The table of open files. Its slots are plain descriptors so that the
// hang-up handler can close whatever is still open with async-signal-safe
// calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/backend.h"

namespace vop {
namespace {

constexpr int file_table_capacity = 64;
// Each slot holds its descriptor plus one, so that the zero-initialised table
// is empty before the services are started.
volatile sig_atomic_t slots[file_table_capacity];

int descriptor_of(file_id file) {
  if (file < 0 || file >= file_table_capacity) return -1;
  return slots[file] - 1;
}

file_id enter_in_table(int fd) {
  for (int slot = 0; slot < file_table_capacity; ++slot) {
    if (slots[slot] == 0) {
      slots[slot] = fd + 1;
      return slot;
    }
  }
  return no_file;
}

}  // namespace

namespace posix {
void reset_file_table() {
  for (int slot = 0; slot < file_table_capacity; ++slot) slots[slot] = 0;
}
}  // namespace posix

file_id open_for_reading(const std::string& name) {
  std::string path;
  if (!posix::system_name(name, path)) return no_file;
  // Non-blocking only for the open itself: a named pipe without a writer
  // must not hang the existence test of an outfile.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return no_file;
  struct stat entry {};
  if (fstat(fd, &entry) != 0 || S_ISDIR(entry.st_mode)) {
    close(fd);
    return no_file;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const file_id file = enter_in_table(fd);
  if (file == no_file) close(fd);
  return file;
}

std::int64_t read_file(file_id file, std::uint8_t* buffer, std::int64_t count) {
  const int fd = descriptor_of(file);
  if (fd < 0) return 0;
  std::int64_t total = 0;
  while (total < count) {
    const std::int64_t n = posix::read_once(fd, buffer + total, count - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

bool seek_file(file_id file, std::int64_t offset) {
  const int fd = descriptor_of(file);
  if (fd < 0 || offset < 0) return false;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

void close_file(file_id file) {
  const int fd = descriptor_of(file);
  if (fd < 0) return;
  slots[file] = 0;
  close(fd);
}

void close_all_files() {
  for (int slot = 0; slot < file_table_capacity; ++slot) {
    const int fd = slots[slot] - 1;
    if (fd < 0) continue;
    slots[slot] = 0;
    close(fd);
  }
}

}  // namespace vop

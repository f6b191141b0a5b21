// The file service: descriptor reads and writes that ride out interruptions,
// the names as the system takes them, the table of open files and the tests
// by name that the infile and outfile checks ask.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/backend_common.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

namespace vop::posix {
namespace {

// A descriptor that someone else left non-blocking answers EAGAIN (which is
// EWOULDBLOCK on Linux) instead of waiting; wait for it here so that such a
// stream behaves like any other.
int wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (sys.poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

}  // namespace

std::int64_t write_fully(int fd, const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = sys.write(fd, data + done, static_cast<std::size_t>(transfer_size(count - done)));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (wait_for(fd, POLLOUT) != 0) return -1;
    } else {
      // A write that moves nothing has failed without saying why.
      if (n == 0) errno = EIO;
      return -1;
    }
  }
  return done;
}

int open_retrying(const char* path, int flags, mode_t mode) {
  while (true) {
    const int fd = sys.open(path, flags, mode);
    if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) return fd;
  }
}

int openat_retrying(int dir, const char* path, int flags, mode_t mode) {
  while (true) {
    const int fd = sys.openat(dir, path, flags, mode);
    if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) return fd;
  }
}

int close_cleanly(int fd) { return sys.close(fd) == 0 || errno == EINTR ? 0 : -1; }

std::int64_t read_once(int fd, std::uint8_t* buffer, std::int64_t capacity) {
  if (capacity <= 0) return 0;
  while (true) {
    const ssize_t n = sys.read(fd, buffer, static_cast<std::size_t>(transfer_size(capacity)));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && wait_for(fd, POLLIN) == 0) continue;
    return -1;
  }
}

}  // namespace vop::posix

namespace vop::posix {
namespace {

// The system's own limit on links followed in one lookup.
constexpr int most_links_followed = 40;

// realpath gives up on a link whose target does not exist yet; such a link
// still names the file a plain create would make, so it is followed by hand.
int follow_dangling_link(std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < most_links_followed; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = sys.readlink(current.c_str(), target, sizeof target);
    if (length < 0) return -1;
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof target) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') next = directory_of(current) + next;
    struct stat entry {};
    if (sys.lstat(next.c_str(), &entry) != 0) {
      if (errno != ENOENT) return -1;
      path = next;
      return 0;
    }
    if (!S_ISLNK(entry.st_mode)) {
      path = next;
      return 0;
    }
    current = next;
  }
  errno = ELOOP;
  return -1;
}

}  // namespace

int system_name(const std::string& name, std::string& path) {
  if (name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return 0;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int outfile_path(const std::string& name, std::string& path, bool& through_link) {
  through_link = false;
  if (system_name(name, path) != 0) return -1;
  struct stat entry {};
  if (sys.lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? 0 : -1;
  if (!S_ISLNK(entry.st_mode)) return 0;
  if (char* resolved = sys.realpath(path.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
    return 0;
  }
  // A link that leads somewhere without a path of its own (as /dev/stdout
  // does when standard output is a pipe) can only be opened through.
  if (sys.stat(path.c_str(), &entry) == 0) {
    through_link = true;
    return 0;
  }
  return errno == ENOENT ? follow_dangling_link(path) : -1;
}

}  // namespace vop::posix

// The table of open files. Its slots are plain descriptors so that the
// hang-up handler can close whatever is still open with async-signal-safe
// calls.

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
int descriptor_of_file(file_id file) { return descriptor_of(file); }

void reset_file_table() {
  for (int slot = 0; slot < file_table_capacity; ++slot) slots[slot] = 0;
}
}  // namespace posix

file_id open_for_reading(const std::string& name) {
  std::string path;
  if (posix::system_name(name, path) != 0) return no_file;
  // Non-blocking only for the open itself: a named pipe without a writer
  // must not hang the existence test of an outfile.
  const int fd = posix::open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return no_file;
  struct stat entry {};
  if (sys.fstat(fd, &entry) != 0 || S_ISDIR(entry.st_mode)) {
    sys.close(fd);
    return no_file;
  }
  const int flags = sys.fcntl(fd, F_GETFL, 0);
  if (flags != -1) sys.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const file_id file = enter_in_table(fd);
  if (file == no_file) sys.close(fd);
  return file;
}

std::int64_t read_file(file_id file, std::uint8_t* buffer, std::int64_t count) {
  const int fd = descriptor_of(file);
  if (fd < 0) return read_failed;
  std::int64_t total = 0;
  while (total < count) {
    const std::int64_t n = posix::read_once(fd, buffer + total, count - total);
    if (n < 0) return read_failed;
    if (n == 0) break;
    total += n;
  }
  return total;
}

bool seek_file(file_id file, std::int64_t offset) {
  const int fd = descriptor_of(file);
  if (fd < 0 || offset < 0) return false;
  return sys.lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

void close_file(file_id file) {
  const int fd = descriptor_of(file);
  if (fd < 0) return;
  slots[file] = 0;
  sys.close(fd);
}

void close_all_files() {
  for (int slot = 0; slot < file_table_capacity; ++slot) {
    const int fd = slots[slot] - 1;
    if (fd < 0) continue;
    slots[slot] = 0;
    sys.close(fd);
  }
}

}  // namespace vop

namespace vop {

std::int64_t size_by_name(const std::string& name) {
  std::string path;
  struct stat entry {};
  if (posix::system_name(name, path) != 0 || sys.stat(path.c_str(), &entry) != 0) return -1;
  if (S_ISDIR(entry.st_mode)) return -1;
  return static_cast<std::int64_t>(entry.st_size);
}

// A directory this user may not list counts as missing, as it does on
// Windows, where the test is a directory search.
bool directory_exists(const std::string& directory_part) {
  std::string path;
  if (directory_part.empty()) {
    path = ".";
  } else if (posix::system_name(directory_part, path) != 0) {
    return false;
  }
  const int fd = posix::open_retrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  sys.close(fd);
  return true;
}

// Readable or not, a file is there; so is a link whose target is missing,
// since writing to its name would create that target. A link to a directory
// counts as the directory.
bool file_entry_exists(const std::string& name) {
  std::string path;
  if (posix::system_name(name, path) != 0) return false;
  struct stat entry {};
  if (sys.stat(path.c_str(), &entry) == 0) return !S_ISDIR(entry.st_mode);
  return sys.lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

}  // namespace vop

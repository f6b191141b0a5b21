#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/backend.h"

namespace vop {
namespace {

// Opens the file for appending, creating it when missing, and tells whether
// this call created it: only then may a failure remove it.
int open_for_appending(const std::string& path, bool& created) {
  constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
  // Another process may create or remove the file between the two opens;
  // a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    int fd = open(path.c_str(), flags);
    if (fd >= 0) {
      created = false;
      return fd;
    }
    if (errno != ENOENT) return -1;
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Appending asks for read and write access together, as it does on the other
// platform: an existing regular file this user may write but not read is
// refused. The test is a separate one because opening a named pipe for both
// would make the program its own reader and let a large write wait forever.
bool readable(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; }

// Undoes a failed append as far as the system allows; there is nothing more
// to do when even that fails.
void undo_append(int fd, const std::string& path, bool created, bool regular, off_t former_size) {
  if (created) {
    unlink(path.c_str());
  } else if (regular) {
    const int result = fd >= 0 ? ftruncate(fd, former_size) : truncate(path.c_str(), former_size);
    static_cast<void>(result);
  }
}

}  // namespace

write_outcome append_file(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  std::string path;
  // Appending opens the name without refusing links, so a link without a
  // path of its own is opened through all the same.
  bool through_link = false;
  if (!posix::outfile_path(name, path, through_link)) return write_outcome::cannot_create;
  bool created = false;
  const int fd = open_for_appending(path, created);
  if (fd < 0) return write_outcome::cannot_create;
  struct stat entry {};
  const bool regular = fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode);
  if (!created && regular && !readable(path)) {
    close(fd);
    return write_outcome::cannot_create;
  }
  const off_t former_size = regular ? entry.st_size : 0;

  if (!posix::wrote_everything(fd, data, length)) {
    undo_append(fd, path, created, regular, former_size);
    close(fd);
    return write_outcome::cannot_write;
  }
  if (!posix::closed_cleanly(fd)) {
    undo_append(-1, path, created, regular, former_size);
    return write_outcome::cannot_write;
  }
  return write_outcome::written;
}

}  // namespace vop

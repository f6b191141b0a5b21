#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/posix/backend.h"

namespace vop {

std::int64_t size_by_name(const std::string& name) {
  std::string path;
  struct stat entry {};
  if (!posix::system_name(name, path) || stat(path.c_str(), &entry) != 0) return -1;
  if (S_ISDIR(entry.st_mode)) return -1;
  return static_cast<std::int64_t>(entry.st_size);
}

// A directory this user may not list counts as missing, as it does where the
// test is a directory search.
bool directory_exists(const std::string& directory_part) {
  std::string path;
  if (directory_part.empty()) {
    path = ".";
  } else if (!posix::system_name(directory_part, path)) {
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Readable or not, a file is there; so is a link whose target is missing,
// since writing to its name would create that target. A link to a directory
// counts as the directory.
bool file_entry_exists(const std::string& name) {
  std::string path;
  if (!posix::system_name(name, path)) return false;
  struct stat entry {};
  if (stat(path.c_str(), &entry) == 0) return !S_ISDIR(entry.st_mode);
  return lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

}  // namespace vop

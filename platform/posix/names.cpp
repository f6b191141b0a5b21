#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/backend.h"

namespace vop::posix {
namespace {

// The system's own limit on links followed in one lookup.
constexpr int most_links_followed = 40;

// realpath gives up on a link whose target does not exist yet; such a link
// still names the file a plain create would make, so it is followed by hand.
bool follow_dangling_link(std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < most_links_followed; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return false;
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') next = directory_of(current) + next;
    struct stat entry {};
    if (lstat(next.c_str(), &entry) != 0) {
      if (errno != ENOENT) return false;
      path = next;
      return true;
    }
    if (!S_ISLNK(entry.st_mode)) {
      path = next;
      return true;
    }
    current = next;
  }
  return false;
}

}  // namespace

bool system_name(const std::string& name, std::string& path) {
  if (name.find('\0') != std::string::npos) return false;
  path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool outfile_path(const std::string& name, std::string& path, bool& through_link) {
  through_link = false;
  if (!system_name(name, path)) return false;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
  if (!S_ISLNK(entry.st_mode)) return true;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
    return true;
  }
  // A link that leads somewhere without a path of its own (as /dev/stdout
  // does when standard output is a pipe) can only be opened through.
  if (stat(path.c_str(), &entry) == 0) {
    through_link = true;
    return true;
  }
  return errno == ENOENT && follow_dangling_link(path);
}

}  // namespace vop::posix

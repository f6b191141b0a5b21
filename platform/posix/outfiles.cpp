// Create mode never leaves a half-written or emptied outfile behind: the
// bytes go to a temporary file beside the outfile, which is renamed over it
// once it is complete. Where that cannot work (a device or pipe, a file with
// more than one name, a directory that takes no new entries) the outfile is
// truncated and written in place, as a plain create would.

#include "platform/outfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/backend.h"

// The temporary file an outfile is written to before it is renamed into
// place. Its path lives in a static buffer so that the signal handlers and
// the end-of-program cleanup can remove it without touching the heap.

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

namespace vop {
namespace {

constexpr int write_flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A full disk is the one reason a temporary file cannot be made that writing
// in place would not cure; truncating first would only lose the outfile too.
bool no_room_for_files(int error) { return error == ENOSPC || error == EDQUOT; }

// The temporary file takes over the outfile's owner, group and permission
// bits as far as the system lets this user; a new outfile gets the bits a
// plain create would give it.
void take_over_attributes(int fd, const struct stat* existing) {
  if (existing == nullptr) {
    fchmod(fd, 0666 & ~current_umask());
    return;
  }
  if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    if (fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // Owner and group stay this user's; the permission bits still follow.
    }
  }
  fchmod(fd, existing->st_mode & 07777);
}

write_outcome write_through_temporary(int temporary_fd, const std::string& target, const std::uint8_t* data,
                                      std::int32_t length, const struct stat* existing) {
  bool complete = posix::wrote_everything(temporary_fd, data, length);
  // After the write: writing clears set-user and set-group bits again.
  if (complete) take_over_attributes(temporary_fd, existing);
  if (!posix::closed_cleanly(temporary_fd)) complete = false;
  if (!complete) {
    posix::discard_pending_outfile();
    return write_outcome::cannot_write;
  }
  return posix::commit_pending_outfile(target) ? write_outcome::written : write_outcome::cannot_create;
}

// The outfile open for writing, not yet truncated.
write_outcome write_in_place(int fd, const std::uint8_t* data, std::int32_t length) {
  struct stat entry {};
  if (fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode) && ftruncate(fd, 0) != 0) {
    close(fd);
    return write_outcome::cannot_create;
  }
  const bool complete = posix::wrote_everything(fd, data, length);
  if (!posix::closed_cleanly(fd) || !complete) return write_outcome::cannot_write;
  return write_outcome::written;
}

write_outcome create_in_place(const std::string& target, const std::uint8_t* data, std::int32_t length) {
  bool created = true;
  int fd = open(target.c_str(), write_flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(target.c_str(), write_flags | O_NOFOLLOW);
  }
  if (fd < 0) return write_outcome::cannot_create;
  const write_outcome outcome = write_in_place(fd, data, length);
  if (outcome == write_outcome::cannot_write && created) unlink(target.c_str());
  return outcome;
}

write_outcome replace_missing(const std::string& target, const std::uint8_t* data, std::int32_t length) {
  const int temporary_fd = posix::create_pending_outfile(target);
  if (temporary_fd >= 0) return write_through_temporary(temporary_fd, target, data, length, nullptr);
  if (no_room_for_files(errno)) return write_outcome::cannot_write;
  return create_in_place(target, data, length);
}

}  // namespace

write_outcome replace_file(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  std::string target;
  bool through_link = false;
  if (!posix::outfile_path(name, target, through_link)) return write_outcome::cannot_create;
  if (target.empty() || target.back() == '/') return write_outcome::cannot_create;

  // From here on the resolved name alone is used, and never followed again.
  // Opening it for writing asks the system itself whether this user may
  // replace it (permissions, a read-only mount, a directory).
  const int fd = open(target.c_str(), through_link ? write_flags : write_flags | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT || through_link) return write_outcome::cannot_create;
    return replace_missing(target, data, length);
  }
  struct stat existing {};
  if (fstat(fd, &existing) != 0) {
    close(fd);
    return write_outcome::cannot_create;
  }
  // A name that is still a link must never be renamed over.
  if (through_link || !S_ISREG(existing.st_mode) || existing.st_nlink > 1) return write_in_place(fd, data, length);

  const int temporary_fd = posix::create_pending_outfile(target);
  if (temporary_fd < 0) {
    if (no_room_for_files(errno)) {
      close(fd);
      return write_outcome::cannot_write;
    }
    return write_in_place(fd, data, length);
  }
  close(fd);
  return write_through_temporary(temporary_fd, target, data, length, &existing);
}

}  // namespace vop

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

// Appending asks for read and write access together, as it does on Windows:
// an existing regular file this user may write but not read is refused. The test is a separate one because opening a
// named pipe for both would make the program its own reader and let a large write wait forever.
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

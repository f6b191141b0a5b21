// Writing the output to a named outfile, piece by piece, without ever leaving
// it half-written or emptied.
//
// Create and overwrite: the pieces go to a temporary file in the outfile's
// directory (on Linux an unnamed one, linked in only once it is complete,
// so not even a kill leaves it behind), which then takes the outfile's name.
// A new outfile in create mode gets its name by a step that never replaces
// (a link, or a rename that refuses a taken name), so a file that appeared
// while the run worked stays; otherwise the temporary is renamed over.
//
// Where no temporary file can take the outfile's place (a device or pipe, a
// file with several names, a directory that takes no new entries) the outfile
// is written in place, and its old content is still never lost: it is kept
// before the first old byte is overwritten and written back when a later step
// fails, the space the new content needs is secured first, the termination
// signals wait until the write is over, and an advisory lock keeps other runs
// from writing the same file at the same time.
//
// Append: the pieces follow the old content; a failure, or a termination
// signal while they are written, cuts the file back to its former size, or
// removes it when this run created it.
//
// What undoing each of these takes is kept in the undo record
// (unfinished_outfile.cpp), which the signal handlers read.

#include "platform/outfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/memory.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/unfinished_outfile.h"

namespace vop {
namespace {

enum class route {
  none,
  temporary,  // a temporary file that takes the outfile's name at the end
  in_place,   // an existing regular file, its old content kept
  created,    // a new file this run made in place, removed on failure
  appended,   // an append, cut back on failure
  stream,     // a device or pipe: the bytes go straight through
};

struct outfile_state {
  route way = route::none;
  outfile_mode mode = outfile_mode::create;
  std::string target;  // the outfile's path, links resolved
  int fd = -1;
  // The outfile's directory, opened once for the temporary names, so that
  // they are as short as can be and only the outfile's own path must fit in
  // the system's limit.
  int dir_fd = -1;
  // A second descriptor of the in-place or appended file, so the undo still
  // works when closing the first one fails.
  int spare_fd = -1;
  bool unnamed = false;  // the temporary file has no name yet
  bool existed = false;  // the outfile was there when the run opened it
  struct stat existing {};
  std::int64_t expected = 0;
  std::int64_t written = 0;
  std::uint8_t* kept = nullptr;  // old content of an in-place write
  int kept_fd = -1;
  sigset_t mask_before_hold{};  // in place: the console events are held
};

outfile_state out;

constexpr int write_flags = O_CLOEXEC | O_NOCTTY;

bool no_room(int error) { return error == ENOSPC || error == EDQUOT; }

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

#if VOP_HAVE_PROC_FILES
// Naming an unnamed temporary file: a full disk under an existing outfile is
// a failed write; everything else that keeps the outfile from being made is
// a failed create.
write_outcome creation_failure(int error) {
  return out.existed && no_room(error) ? write_outcome::cannot_write : write_outcome::cannot_create;
}
#endif

// A name found taken in create mode gives the existence message, as if the
// file had been there at the check; but a directory is no existing outfile,
// and no file can be made in its place.
write_outcome name_taken() {
  struct stat entry {};
  if (sys.stat(out.target.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) return write_outcome::cannot_create;
  return write_outcome::already_exists;
}

void close_quietly(int& fd) {
  if (fd >= 0) sys.close(fd);
  fd = -1;
}

void reset_state() {
  close_quietly(out.dir_fd);
  out = outfile_state{};
  posix::forget_unfinished_outfile();
}

// --- temporary files

// ".vop-" and six characters, in the outfile's directory; a name that is
// taken is tried again.
std::string temporary_name() {
  static unsigned long counter = 0;
  unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761ul + ++counter * 40503ul;
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".vop-";
  for (int i = 0; i < 6; ++i) {
    name += alphabet[seed % 36];
    seed /= 36;
  }
  return name;
}

// How many names are tried while each is taken. A name is one of 36^6 and
// differs from the run's last, so a second clash is already unlikely; 64
// clashes in a row mean the names are not what is wrong, and the run gives
// up rather than loop.
constexpr int name_attempts = 64;

#if VOP_HAVE_PROC_FILES
std::string proc_entry(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
#endif

// An unnamed file in the directory, for reading and writing; -1 where the
// system makes none there, or cannot link one in later (that goes through its
// entry under /proc). On a system without either, every temporary file is a
// named one.
int open_unnamed_temporary(const std::string& directory) {
#if VOP_HAVE_PROC_FILES
  const std::string where = directory.empty() ? std::string(".") : directory;
  const int fd = posix::open_retrying(where.c_str(), O_TMPFILE | O_RDWR | write_flags, 0600);
  if (fd < 0) return -1;
  if (sys.faccessat(AT_FDCWD, proc_entry(fd).c_str(), F_OK, 0) == 0) return fd;
  sys.close(fd);
#else
  static_cast<void>(directory);
#endif
  errno = EOPNOTSUPP;
  return -1;
}

// The outfile's name within its directory.
std::string leaf_of(const std::string& path) { return path.substr(posix::directory_of(path).size()); }

// How the outfile's directory is opened: for the names in it alone where the
// system can (so no permission to list it is needed), else for reading.
#if VOP_HAVE_O_PATH
constexpr int directory_access = O_PATH;
#elif defined(O_SEARCH)
constexpr int directory_access = O_SEARCH;
#else
constexpr int directory_access = O_RDONLY;
#endif

int open_directory() {
  if (out.dir_fd >= 0) return 0;
  const std::string directory = posix::directory_of(out.target);
  const char* where = directory.empty() ? "." : directory.c_str();
  out.dir_fd = posix::openat_retrying(AT_FDCWD, where, directory_access | O_DIRECTORY | O_CLOEXEC, 0);
  return out.dir_fd >= 0 ? 0 : -1;
}

// A named temporary file in the outfile's directory, recorded for removal.
int open_named_temporary(int access = O_WRONLY) {
  if (open_directory() != 0) return -1;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string name = temporary_name();
    const sigset_t before = posix::hold_console_events();
    const int fd = posix::openat_retrying(out.dir_fd, name.c_str(), access | O_CREAT | O_EXCL | write_flags, 0600);
    const int error = errno;
    if (fd >= 0) posix::record_name_to_remove(out.dir_fd, name);
    posix::release_console_events(before);
    if (fd >= 0) return fd;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// The temporary file for the outfile, unnamed where the system allows.
int open_temporary() {
  const std::string directory = posix::directory_of(out.target);
  out.fd = open_unnamed_temporary(directory);
  out.unnamed = out.fd >= 0;
  if (out.fd < 0) out.fd = open_named_temporary();
  return out.fd >= 0 ? 0 : -1;
}

// Undoes what is on record (removes the named temporary file, if any),
// where no console event can come between.
void undo_with_events_held() {
  const sigset_t before = posix::hold_console_events();
  posix::undo_unfinished_outfile();
  posix::release_console_events(before);
}

write_outcome give_up_temporary(write_outcome outcome) {
  close_quietly(out.fd);
  undo_with_events_held();
  close_quietly(out.dir_fd);
  out.way = route::none;
  return outcome;
}

// The temporary file takes over the outfile's owner, group and permission
// bits as far as the system lets this user (owner and group are only the
// administrator's to give away); a new outfile gets the bits a plain create
// would. Done after the writes, which clear set-user and set-group bits.
int take_over_attributes(int fd) {
  if (!out.existed) return sys.fchmod(fd, 0666 & ~current_umask());
  if (sys.fchown(fd, out.existing.st_uid, out.existing.st_gid) != 0) {
    static_cast<void>(sys.fchown(fd, static_cast<uid_t>(-1), out.existing.st_gid));
  }
  return sys.fchmod(fd, out.existing.st_mode & 07777);
}

#if VOP_HAVE_PROC_FILES
int link_unnamed(int fd, const std::string& to) {
  return sys.linkat(AT_FDCWD, proc_entry(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

// An unnamed temporary file replaces the outfile. The system links no file
// over a name that is taken, so it gets a temporary name first and is renamed
// over the outfile at once: nothing happens between the two calls, which
// leaves a kill that nothing can catch the least time to find the second name.
// The link goes through a spare descriptor, so that the close, which may still
// report a failed write, comes before the file has any name.
write_outcome replace_with_unnamed() {
  const int spare = sys.dup(out.fd);
  if (spare < 0) return give_up_temporary(write_outcome::cannot_write);
  const bool closed = posix::close_cleanly(out.fd) == 0;
  out.fd = spare;
  if (!closed) return give_up_temporary(write_outcome::cannot_write);
  if (open_directory() != 0) return give_up_temporary(creation_failure(errno));
  const std::string from = proc_entry(out.fd);
  const std::string leaf = leaf_of(out.target);
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string name = temporary_name();
    const sigset_t before = posix::hold_console_events();
    const bool linked = sys.linkat(AT_FDCWD, from.c_str(), out.dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const bool renamed = linked && sys.renameat(out.dir_fd, name.c_str(), out.dir_fd, leaf.c_str()) == 0;
    const int error = errno;
    if (linked && !renamed) {
      posix::record_name_to_remove(out.dir_fd, name);
      posix::undo_unfinished_outfile();
    }
    posix::release_console_events(before);
    if (renamed) {
      close_quietly(out.fd);
      close_quietly(out.dir_fd);
      out.way = route::none;
      return write_outcome::written;
    }
    // A failed rename is a failed create, full disk or not.
    if (linked) return give_up_temporary(write_outcome::cannot_create);
    if (error != EEXIST) return give_up_temporary(creation_failure(error));
  }
  return give_up_temporary(write_outcome::cannot_create);
}

// A new outfile in create mode: the unnamed file is linked straight to its
// name, which fails when the name is taken.
write_outcome link_new_outfile() {
  const sigset_t before = posix::hold_console_events();
  const bool linked = link_unnamed(out.fd, out.target) == 0;
  const int error = errno;
  if (linked) posix::record_name_to_remove(AT_FDCWD, out.target);
  posix::release_console_events(before);
  if (!linked) return give_up_temporary(error == EEXIST ? name_taken() : creation_failure(error));
  if (posix::close_cleanly(out.fd) != 0) {
    out.fd = -1;
    return give_up_temporary(write_outcome::cannot_write);
  }
  out.fd = -1;
  posix::forget_unfinished_outfile();
  return write_outcome::written;
}
#endif

// The no-replace step for a named temporary file: a rename that refuses a
// taken name, or where the system or the file system has none, a link (which
// refuses a taken name too) and an unlink.
int rename_without_replacing(int dir, const char* from, const char* to) {
#if VOP_HAVE_RENAMEAT2
  if (sys.renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  if (sys.linkat(dir, from, dir, to, 0) != 0) return -1;
  // The outfile is in place; its second name must not stay behind.
  if (sys.unlinkat(dir, from, 0) == 0 || sys.unlinkat(dir, from, 0) == 0) return 0;
  sys.unlinkat(dir, to, 0);
  errno = EIO;
  return -1;
}

// The complete, closed, named temporary file takes the outfile's name. A
// rename that fails is a failed create, whatever the reason, also a full disk.
write_outcome rename_into_place() {
  const sigset_t before = posix::hold_console_events();
  const std::string leaf = leaf_of(out.target);
  const int result = out.mode == outfile_mode::create
                         ? rename_without_replacing(out.dir_fd, posix::recorded_name(), leaf.c_str())
                         : sys.renameat(out.dir_fd, posix::recorded_name(), out.dir_fd, leaf.c_str());
  const int error = errno;
  write_outcome outcome = write_outcome::written;
  if (result == 0) {
    posix::forget_unfinished_outfile();
  } else {
    posix::undo_unfinished_outfile();
    outcome = error == EEXIST && out.mode == outfile_mode::create ? name_taken() : write_outcome::cannot_create;
  }
  posix::release_console_events(before);
  return outcome;
}

write_outcome close_temporary() {
  if (take_over_attributes(out.fd) != 0) return give_up_temporary(write_outcome::cannot_write);
#if VOP_HAVE_PROC_FILES
  if (out.unnamed) {
    return out.mode == outfile_mode::create ? link_new_outfile() : replace_with_unnamed();
  }
#endif
  const bool closed = posix::close_cleanly(out.fd) == 0;
  out.fd = -1;
  if (!closed) return give_up_temporary(write_outcome::cannot_write);
  const write_outcome outcome = rename_into_place();
  close_quietly(out.dir_fd);
  return outcome;
}

// --- in place

int lock_exclusively(int fd) {
  while (sys.flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

// A file for the old content of an in-place write, for reading and writing:
// an unnamed one, or on a system that makes none, a named one whose name goes
// again at once, so that the file lives on through its descriptor alone. The
// console events are held meanwhile.
int open_kept_file() {
#if VOP_HAVE_PROC_FILES
  return open_unnamed_temporary(posix::directory_of(out.target));
#else
  const int fd = open_named_temporary(O_RDWR);
  if (fd < 0) return -1;
  if (sys.unlinkat(out.dir_fd, posix::recorded_name(), 0) == 0) {
    posix::forget_unfinished_outfile();
    return fd;
  }
  const int error = errno;
  posix::undo_unfinished_outfile();
  sys.close(fd);
  errno = error;
  return -1;
#endif
}

// Keeps the old content: in memory, or where memory is short, in a file
// beside the outfile that has no name.
int keep_old_content(off_t count) {
  if (count == 0) return 0;
  out.kept = alloc_unfilled_block(count);
  if (out.kept != nullptr) return posix::read_at(out.fd, out.kept, count, 0);
  out.kept_fd = open_kept_file();
  return out.kept_fd >= 0 ? posix::copy_between(out.fd, out.kept_fd, count) : -1;
}

// Asks the file system for the blocks of [from, to) without writing them.
int allocate_ahead(int fd, off_t from, off_t to) {
#if VOP_HAVE_FALLOCATE
  return sys.fallocate(fd, 0, from, to - from);
#elif VOP_HAVE_POSIX_FALLOCATE
  return sys.posix_fallocate(fd, from, to - from);
#else
  static_cast<void>(fd);
  static_cast<void>(from);
  static_cast<void>(to);
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// The answers of a system or file system that cannot allocate ahead at all
// (posix_fallocate says so with EINVAL on some).
bool no_allocation_ahead(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || (!VOP_HAVE_FALLOCATE && error == EINVAL);
}

// Secures the blocks for [from, to) before any old byte changes, so a full
// disk fails here with the file untouched. Where the file system cannot
// allocate ahead, writing zeros there secures them as well: nothing old
// lies beyond the old end.
int secure_space(off_t from, off_t to) {
  while (allocate_ahead(out.fd, from, to) != 0) {
    if (errno == EINTR) continue;
    if (!no_allocation_ahead(errno)) return -1;
    return posix::write_zeros(out.fd, from, to);
  }
  return 0;
}

void release_in_place() {
  close_quietly(out.fd);
  close_quietly(out.spare_fd);
  close_quietly(out.kept_fd);
  close_quietly(out.dir_fd);
  free_block(out.kept);
  out.kept = nullptr;
  posix::forget_unfinished_outfile();
  posix::release_console_events(out.mask_before_hold);
  out.way = route::none;
}

// Puts the old content back and ends the in-place write.
write_outcome undo_in_place() {
  posix::undo_unfinished_outfile();
  release_in_place();
  return write_outcome::cannot_write;
}

write_outcome open_in_place(bool readable) {
  // Without read access the old content cannot be kept, so it is not risked.
  if (!readable) {
    close_quietly(out.fd);
    return write_outcome::cannot_write;
  }
  // The space for the new content is secured before the first byte.
  if (out.expected == length_unknown) {
    close_quietly(out.fd);
    return write_outcome::length_needed;
  }
  if (lock_exclusively(out.fd) != 0) {
    close_quietly(out.fd);
    return write_outcome::cannot_write;
  }
  // Another run may have changed the file while this one waited for the lock.
  struct stat now {};
  if (sys.fstat(out.fd, &now) != 0 || (out.spare_fd = sys.dup(out.fd)) < 0) {
    close_quietly(out.fd);
    return write_outcome::cannot_write;
  }
  // The input may be this very file, read through a mapping.
  if (posix::keep_mapped_input_apart(out.fd) != 0) {
    close_quietly(out.fd);
    close_quietly(out.spare_fd);
    return write_outcome::cannot_write;
  }
  out.mask_before_hold = posix::hold_console_events();
  out.way = route::in_place;
  // All of it: a shorter output cuts the file before the close, which can
  // still fail.
  const off_t old_length = now.st_size;
  const off_t kept = old_length;
  if (keep_old_content(kept) != 0) {
    release_in_place();
    return write_outcome::cannot_write;
  }
  posix::record_restore(out.spare_fd, old_length, out.kept, out.kept_fd, kept);
  if (out.expected > old_length && secure_space(old_length, static_cast<off_t>(out.expected)) != 0) {
    return undo_in_place();
  }
  return write_outcome::written;
}

write_outcome close_in_place() {
  if (out.expected < posix::recorded_former_length() &&
      posix::truncate_to(out.fd, static_cast<off_t>(out.expected)) != 0) {
    return undo_in_place();
  }
  const bool closed = posix::close_cleanly(out.fd) == 0;
  out.fd = -1;
  if (!closed) return undo_in_place();
  release_in_place();
  return write_outcome::written;
}

// --- a new file made in place, and appends

// Records the former length of the appended file, to cut it back to.
void record_cut_back(off_t former_length) {
  const sigset_t before = posix::hold_console_events();
  posix::record_cut_back(out.spare_fd, former_length);
  posix::release_console_events(before);
}

// Creates the file under the outfile's name, which must be free, and records
// it for removal. The console events wait from before the call until the
// record is made: a signal that ended the run as the call returned would
// leave the new file behind.
int create_recorded(const std::string& path, int flags) {
  const sigset_t before = posix::hold_console_events();
  const int fd = posix::open_retrying(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  const int error = errno;
  if (fd >= 0) posix::record_name_to_remove(AT_FDCWD, path);
  posix::release_console_events(before);
  errno = error;
  return fd;
}

write_outcome undo_straight_write(write_outcome outcome) {
  close_quietly(out.fd);
  undo_with_events_held();
  close_quietly(out.spare_fd);
  out.way = route::none;
  return outcome;
}

// A new outfile where no temporary file can be made: created under its own
// name, which must not be taken.
write_outcome create_in_place() {
  out.fd = create_recorded(out.target, O_WRONLY | write_flags);
  if (out.fd < 0)
    return errno == EEXIST && out.mode == outfile_mode::create ? name_taken() : write_outcome::cannot_create;
  out.way = route::created;
  return write_outcome::written;
}

// Opens the file for appending, creating it when missing, and tells whether
// this call created it: only then may a failure remove it, and it is recorded
// for that.
int open_for_appending(const std::string& path, bool& created) {
  constexpr int flags = O_WRONLY | O_APPEND | write_flags;
  // Another process may create or remove the file between the two opens;
  // a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    int fd = posix::open_retrying(path.c_str(), flags, 0);
    if (fd >= 0) {
      created = false;
      return fd;
    }
    if (errno != ENOENT) return -1;
    fd = create_recorded(path, flags);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Appending asks for read and write access together, as it does on Windows:
// an existing regular file this user may write but not read is refused. The
// test is a separate one because opening a named pipe for both would make the
// program its own reader and let a large write wait forever.
bool readable(const std::string& path) { return sys.faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; }

// The appended file's size and kind. Where the size cannot be had, the
// append could not be undone, so it is not begun.
int former_size(bool& regular, off_t& size) {
  struct stat entry {};
  if (sys.fstat(out.fd, &entry) == 0) {
    regular = S_ISREG(entry.st_mode);
    size = regular ? entry.st_size : 0;
    return 0;
  }
  regular = true;
  size = sys.lseek(out.fd, 0, SEEK_END);
  return size >= 0 ? 0 : -1;
}

write_outcome open_append() {
  bool created = false;
  out.fd = open_for_appending(out.target, created);
  if (out.fd < 0) return write_outcome::cannot_create;
  out.way = route::appended;
  bool regular = true;
  off_t size = 0;
  if (!created) {
    if (former_size(regular, size) != 0) return undo_straight_write(write_outcome::cannot_write);
    if (!regular) {
      out.way = route::stream;
      return write_outcome::written;
    }
    if (!readable(out.target)) return undo_straight_write(write_outcome::cannot_create);
  }
  if ((out.spare_fd = sys.dup(out.fd)) < 0) return undo_straight_write(write_outcome::cannot_write);
  // Concurrent appends take turns for their whole output, as in-place writes
  // do, so each lands whole after the other. The size that counts is the one
  // found on this run's turn; by then another run may have appended even to
  // the file this one created, and that output stays.
  if (lock_exclusively(out.fd) != 0 || former_size(regular, size) != 0) {
    return undo_straight_write(write_outcome::cannot_write);
  }
  if (!created || size > 0) record_cut_back(size);
  return write_outcome::written;
}

write_outcome close_straight_write() {
  const bool closed = posix::close_cleanly(out.fd) == 0;
  out.fd = -1;
  if (!closed) return undo_straight_write(write_outcome::cannot_write);
  const sigset_t before = posix::hold_console_events();
  posix::forget_unfinished_outfile();
  posix::release_console_events(before);
  close_quietly(out.spare_fd);
  out.way = route::none;
  return write_outcome::written;
}

// --- create and overwrite

write_outcome open_new_outfile() {
  out.existed = false;
  if (open_temporary() == 0) {
    out.way = route::temporary;
    return write_outcome::written;
  }
  // No file can be made at all: a failed create, full disk or not.
  if (no_room(errno)) return write_outcome::cannot_create;
  return create_in_place();
}

// Opening the outfile asks the system itself whether this user may replace
// it (permissions, a read-only mount, a directory). From here on the resolved
// name alone is used, and never followed again.
write_outcome open_replacement(bool through_link) {
  const int nofollow = through_link ? 0 : O_NOFOLLOW;
  struct stat entry {};
  if (sys.stat(out.target.c_str(), &entry) != 0) {
    if (errno != ENOENT || through_link) return write_outcome::cannot_create;
    return open_new_outfile();
  }
  // The name was free at the check; a file that took it since stays. A
  // directory is no existing outfile: no file can be made in its place.
  if (out.mode == outfile_mode::create) {
    return S_ISDIR(entry.st_mode) ? write_outcome::cannot_create : write_outcome::already_exists;
  }

  // A regular file is opened for reading too, in case its old content must
  // be kept; a pipe must not be, or the program would be its own reader.
  bool may_read = S_ISREG(entry.st_mode);
  if (may_read) out.fd = posix::open_retrying(out.target.c_str(), O_RDWR | nofollow | write_flags, 0);
  if (out.fd < 0) {
    may_read = false;
    out.fd = posix::open_retrying(out.target.c_str(), O_WRONLY | nofollow | write_flags, 0);
  }
  if (out.fd < 0) return errno == ENOENT && !through_link ? open_new_outfile() : write_outcome::cannot_create;
  if (sys.fstat(out.fd, &out.existing) != 0) {
    close_quietly(out.fd);
    return write_outcome::cannot_create;
  }
  out.existed = true;
  if (!S_ISREG(out.existing.st_mode)) {
    out.way = route::stream;
    return write_outcome::written;
  }
  // A name that is still a link must never be renamed over, nor a file that
  // has other names.
  if (through_link || out.existing.st_nlink > 1) return open_in_place(may_read);

  const int outfile_fd = out.fd;
  if (open_temporary() == 0) {
    sys.close(outfile_fd);
    out.way = route::temporary;
    return write_outcome::written;
  }
  const int error = errno;
  out.fd = outfile_fd;
  if (no_room(error)) {
    close_quietly(out.fd);
    return write_outcome::cannot_write;
  }
  return open_in_place(may_read);
}

// Gives up the outfile that is open, on its route: it is back as it was.
write_outcome give_up_outfile() {
  switch (out.way) {
    case route::temporary:
      return give_up_temporary(write_outcome::cannot_write);
    case route::in_place:
      return undo_in_place();
    default:
      return undo_straight_write(write_outcome::cannot_write);
  }
}

}  // namespace

write_outcome open_outfile(const std::string& name, outfile_mode mode, std::int64_t length) {
  return open_outfile(describe_outfile(name, mode), length);
}

write_outcome open_outfile(const outfile_description& outfile, std::int64_t length) {
  if (out.way != route::none) {
    // An outfile left open by an earlier caller is put back first.
    posix::undo_unfinished_outfile();
    if (out.way == route::in_place) release_in_place();
    close_quietly(out.fd);
    close_quietly(out.spare_fd);
  }
  reset_state();
  if (length < 0 && length != length_unknown) return write_outcome::cannot_write;
  out.mode = outfile.mode;
  out.expected = length;
  if (!outfile.resolved) return write_outcome::cannot_create;
  out.target = outfile.path;
  if (out.target.empty() || out.target.back() == '/') return write_outcome::cannot_create;
  return outfile.mode == outfile_mode::append ? open_append() : open_replacement(outfile.through_link);
}

bool write_outfile_piece(const std::uint8_t* data, std::int64_t count) {
  if (out.way == route::none) return false;
  // More than was announced would break the space secured and the undo.
  const bool fits = count >= 0 && (out.expected == length_unknown || count <= out.expected - out.written);
  bool complete = fits;
  if (complete && count > 0) {
    if (out.way == route::in_place) {
      complete = posix::write_at(out.fd, data, count, out.written) == 0;
    } else {
      complete = posix::write_fully(out.fd, data, count) == count;
    }
  }
  if (complete) out.written += count;
  return complete;
}

write_outcome write_outfile(const std::uint8_t* data, std::int64_t count) {
  if (out.way == route::none) return write_outcome::cannot_write;
  if (!write_outfile_piece(data, count)) return give_up_outfile();
  return write_outcome::written;
}

write_outcome close_outfile() {
  const route way = out.way;
  if (way == route::none) return write_outcome::cannot_write;
  if (out.written != out.expected && out.expected != length_unknown) return give_up_outfile();
  switch (way) {
    case route::temporary:
      return close_temporary();
    case route::in_place:
      return close_in_place();
    default:
      return close_straight_write();
  }
}

void abandon_outfile() {
  if (out.way != route::none) give_up_outfile();
}

bool outfile_hidden() { return out.way == route::temporary; }

// One look at the name; a link takes one more, at what it leads to.
outfile_description describe_outfile(const std::string& name, outfile_mode mode) {
  outfile_description outfile;
  outfile.name = name;
  outfile.mode = mode;
  if (posix::system_name(name, outfile.path) != 0) return outfile;
  struct stat entry {};
  if (sys.lstat(outfile.path.c_str(), &entry) != 0) {
    // A missing outfile is made new, hidden until it is complete.
    outfile.resolved = errno == ENOENT;
    outfile.would_be_hidden = outfile.resolved && mode != outfile_mode::append;
    outfile.can_be_taken_back = outfile.resolved;
    return outfile;
  }
  bool is_link = S_ISLNK(entry.st_mode);
  if (is_link) {
    outfile.exists = true;
    outfile.resolved = posix::outfile_path(name, outfile.path, outfile.through_link) == 0;
    if (!outfile.resolved) return outfile;
    if (sys.stat(outfile.path.c_str(), &entry) != 0) {
      outfile.can_be_taken_back = !outfile.through_link && errno == ENOENT;
      return outfile;
    }
  }
  outfile.resolved = true;
  outfile.exists = !S_ISDIR(entry.st_mode);
  const bool regular = S_ISREG(entry.st_mode);
  outfile.can_be_taken_back = regular && !outfile.through_link;
  // A file that is still reached through a link, or that has other names,
  // is written where it stands; a temporary file takes the place of any
  // other regular one.
  const bool in_place = regular && (outfile.through_link || entry.st_nlink > 1);
  outfile.would_be_hidden = mode != outfile_mode::append && !is_link && regular && !in_place;
  outfile.length_needed_first = mode != outfile_mode::append && in_place;
  return outfile;
}

}  // namespace vop

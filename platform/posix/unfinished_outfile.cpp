// The undo record of the unfinished outfile and the signal-safe steps that
// put the outfile back: remove a name, cut an append back, write an in-place
// write's old content back.
#include "platform/posix/unfinished_outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

namespace vop::posix {
namespace {

enum undo_kind : int {
  undo_nothing,
  undo_remove_name,  // a named temporary file, or an outfile this run created
  undo_cut_back,     // an append: back to the former length
  undo_restore,      // an in-place write: the old content written back
};

struct undo_record {
  volatile sig_atomic_t kind;
  // The name to remove, relative to dir_fd (AT_FDCWD for a path).
  int dir_fd;
  char path[PATH_MAX];
  int fd;
  off_t former_length;
  // The old bytes [0, kept) of an in-place write, in memory or in a file.
  const std::uint8_t* kept_in_memory;
  int kept_in_file;
  off_t kept;
};

undo_record unfinished;

// Each step moves at most this much, so no step allocates.
constexpr std::size_t copy_step = 64 * 1024;
std::uint8_t copy_buffer[copy_step];
const std::uint8_t zero_bytes[copy_step] = {};

bool retry_asked(int error) { return error == EINTR || error == EAGAIN; }

std::int64_t step_of(std::int64_t left) {
  return left < static_cast<std::int64_t>(copy_step) ? left : static_cast<std::int64_t>(copy_step);
}

// Positioned reads or writes until count bytes have moved; one that moves
// nothing (the file ended first, for a read) is a failure too.
template <typename Transfer, typename Byte>
int transfer_at(Transfer transfer, int fd, Byte* bytes, std::int64_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = transfer(fd, bytes, static_cast<std::size_t>(count < SSIZE_MAX ? count : SSIZE_MAX),
                               static_cast<off_t>(offset));
    if (n > 0) {
      bytes += n;
      count -= n;
      offset += n;
    } else if (n == 0) {
      errno = EIO;
      return -1;
    } else if (!retry_asked(errno)) {
      return -1;
    }
  }
  return 0;
}

// An undo step the system refuses is tried again a few times: there is
// nothing else left to do for the outfile.
constexpr int undo_attempts = 3;

int put_back_old_content() {
  const int fd = unfinished.fd;
  if (unfinished.kept_in_memory != nullptr) return write_at(fd, unfinished.kept_in_memory, unfinished.kept, 0);
  if (unfinished.kept_in_file >= 0) return copy_between(unfinished.kept_in_file, fd, unfinished.kept);
  return 0;
}

void undo_step() {
  switch (unfinished.kind) {
    case undo_remove_name:
      for (int attempt = 0; attempt < undo_attempts; ++attempt) {
        if (sys.unlinkat(unfinished.dir_fd, unfinished.path, 0) == 0) break;
      }
      break;
    case undo_restore:
      for (int attempt = 0; attempt < undo_attempts; ++attempt) {
        if (put_back_old_content() == 0) break;
      }
      [[fallthrough]];
    case undo_cut_back:
      for (int attempt = 0; attempt < undo_attempts; ++attempt) {
        if (truncate_to(unfinished.fd, unfinished.former_length) == 0) break;
      }
      break;
    default:
      break;
  }
}

}  // namespace

int write_at(int fd, const std::uint8_t* data, std::int64_t count, std::int64_t offset) {
  return transfer_at(sys.pwrite, fd, data, count, offset);
}

int read_at(int fd, std::uint8_t* buffer, std::int64_t count, std::int64_t offset) {
  return transfer_at(sys.pread, fd, buffer, count, offset);
}

int truncate_to(int fd, off_t length) {
  while (sys.ftruncate(fd, length) != 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

int copy_between(int from, int to, off_t count) {
  for (off_t offset = 0; offset < count;) {
    const std::int64_t step = step_of(count - offset);
    if (read_at(from, copy_buffer, step, offset) != 0 || write_at(to, copy_buffer, step, offset) != 0) return -1;
    offset += step;
  }
  return 0;
}

int write_zeros(int fd, off_t from, off_t to) {
  for (off_t offset = from; offset < to;) {
    const std::int64_t step = step_of(to - offset);
    if (write_at(fd, zero_bytes, step, offset) != 0) return -1;
    offset += step;
  }
  return 0;
}

// The system takes no path of PATH_MAX bytes or more, and the outfile's path
// has been looked up, so either name fits.
void record_name_to_remove(int dir_fd, const std::string& name) {
  std::memcpy(unfinished.path, name.c_str(), name.size() + 1);
  unfinished.dir_fd = dir_fd;
  unfinished.kind = undo_remove_name;
}

void record_cut_back(int fd, off_t former_length) {
  unfinished.fd = fd;
  unfinished.former_length = former_length;
  unfinished.kind = undo_cut_back;
}

void record_restore(int fd, off_t former_length, const std::uint8_t* kept_in_memory, int kept_in_file, off_t kept) {
  unfinished.fd = fd;
  unfinished.former_length = former_length;
  unfinished.kept_in_memory = kept_in_memory;
  unfinished.kept_in_file = kept_in_file;
  unfinished.kept = kept;
  unfinished.kind = undo_restore;
}

const char* recorded_name() { return unfinished.path; }

off_t recorded_former_length() { return unfinished.former_length; }

void undo_unfinished_outfile() {
  // The writer never adds to an outfile that has been put back.
  if (unfinished.kind != undo_nothing) stop_writer_writes();
  undo_step();
  unfinished.kind = undo_nothing;
}

void forget_unfinished_outfile() {
  unfinished.kind = undo_nothing;
  unfinished.dir_fd = AT_FDCWD;
  unfinished.fd = -1;
  unfinished.kept_in_memory = nullptr;
  unfinished.kept_in_file = -1;
  unfinished.kept = 0;
}

}  // namespace vop::posix

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/backend.h"

namespace vop::posix {
namespace {

// Larger requests are split; the kernel caps a single transfer anyway.
constexpr std::int64_t largest_transfer = std::int64_t{1} << 30;

// A descriptor that someone else left non-blocking answers EAGAIN instead of
// waiting; wait for it here so that such a stream behaves like any other.
bool wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::size_t transfer_size(std::int64_t remaining) {
  return static_cast<std::size_t>(remaining < largest_transfer ? remaining : largest_transfer);
}

}  // namespace

std::int64_t write_fully(int fd, const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, transfer_size(count - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT)) break;
    } else {
      break;
    }
  }
  return done;
}

bool wrote_everything(int fd, const std::uint8_t* data, std::int32_t length) {
  const std::int64_t wanted = length > 0 ? length : 0;
  return write_fully(fd, data, wanted) == wanted;
}

bool closed_cleanly(int fd) { return close(fd) == 0 || errno == EINTR; }

std::int64_t read_once(int fd, std::uint8_t* buffer, std::int64_t capacity) {
  if (capacity <= 0) return 0;
  while (true) {
    const ssize_t n = read(fd, buffer, transfer_size(capacity));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLIN)) continue;
    return 0;
  }
}

}  // namespace vop::posix

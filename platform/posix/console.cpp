#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

namespace vop {
namespace {

// Until the first open_console the standard streams count as not taken, as
// on Windows, where the handles are fetched by open_console: nothing is
// written or read before then.
bool console_taken = false;

constexpr char line_end[] = "\r\n";

// The text and its line end travel in one request, gathered from where they
// lie, so a line costs no memory (the memory-exhaustion message still gets
// out when the heap is gone). Only the system taking part of it makes a
// second request for the rest. A line that cannot be written is dropped.
void write_line(std::string_view text) {
  iovec pieces[] = {{const_cast<char*>(text.data()), text.size()}, {const_cast<char*>(line_end), 2}};
  ssize_t sent;
  do {
    sent = sys.writev(STDOUT_FILENO, pieces, 2);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0 && errno != EAGAIN) return;
  auto done = static_cast<std::int64_t>(sent > 0 ? sent : 0);
  const auto text_length = static_cast<std::int64_t>(text.size());
  if (done < text_length) {
    const auto* rest = reinterpret_cast<const std::uint8_t*>(text.data()) + done;
    if (posix::write_fully(STDOUT_FILENO, rest, text_length - done) != text_length - done) return;
    done = text_length;
  }
  const auto* end_rest = reinterpret_cast<const std::uint8_t*>(line_end) + (done - text_length);
  posix::write_fully(STDOUT_FILENO, end_rest, text_length + 2 - done);
}

}  // namespace

namespace posix {
void reset_console() { console_taken = false; }
}  // namespace posix

void open_console() { console_taken = true; }

void close_console() {}

void print_line(std::string_view text) {
  if (!console_taken) return;
  // A text ends at its first NUL.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  write_line(text);
}

std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  if (!console_taken || count <= 0) return 0;
  return static_cast<std::int32_t>(posix::write_fully(STDOUT_FILENO, data, count));
}

std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  if (!console_taken) return 0;
  return static_cast<std::int32_t>(posix::read_once(STDIN_FILENO, buffer, capacity));
}

bool output_is_pipe() {
  struct stat entry {};
  if (sys.fstat(STDOUT_FILENO, &entry) != 0) return false;
  return S_ISFIFO(entry.st_mode) || S_ISSOCK(entry.st_mode);
}

void enlarge_input_pipe(std::int32_t bytes) {
#if VOP_HAVE_PIPE_SIZE
  if (!console_taken) return;
  const int held = sys.fcntl(STDIN_FILENO, F_GETPIPE_SZ, 0);
  if (held < 0) return;
  // Beyond the user's limit the system refuses; a smaller size may still
  // be allowed.
  for (std::int32_t size = bytes; size > held; size /= 2) {
    if (sys.fcntl(STDIN_FILENO, F_SETPIPE_SZ, size) >= 0 || errno != EPERM) return;
  }
#else
  static_cast<void>(bytes);
#endif
}

}  // namespace vop

// Hang-up plays the part of the console window being closed: the
// end-of-program cleanup runs, then the signal takes its default course.
// Interrupt and termination keep their default outcome too; they only put an
// unfinished outfile back as it was first.

namespace vop::posix {
namespace {

constexpr int console_event_signals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t console_event_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : console_event_signals) sigaddset(&set, signal_number);
  return set;
}

extern "C" void on_console_event(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGHUP) {
    end_of_program_cleanup();
  } else {
    undo_unfinished_outfile();
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  // The signal is blocked while its handler runs; letting it through now ends
  // the process with the system's own status for it.
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  errno = saved_errno;
}

}  // namespace

void register_console_event_handler() {
  for (int signal_number : console_event_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    // A signal the caller chose to ignore (as a hang-up under a detaching
    // launcher) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_console_event;
    action.sa_mask = console_event_set();
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

sigset_t hold_console_events() {
  const sigset_t set = console_event_set();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &set, &before);
  return before;
}

// The mask from before, so a signal the caller had blocked stays blocked.
void release_console_events(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

}  // namespace vop::posix

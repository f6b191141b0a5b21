#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/backend.h"

namespace vop {
namespace {

// Until the first open_console the standard streams count as not taken, as
// on Windows, where the handles are fetched by open_console: nothing is
// written or read before then.
bool console_taken = false;

// Ordinary lines are built on the stack so that the memory-exhaustion message
// still gets out when the heap is gone; only long lines use the heap.
constexpr std::size_t stack_line_capacity = 1024;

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

  const std::size_t length = text.size() + 2;
  char on_stack[stack_line_capacity];
  char* line = on_stack;
  if (length > sizeof on_stack) {
    line = static_cast<char*>(std::malloc(length));
    if (line == nullptr) return;
  }
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  // The whole line goes out in one request; the system splitting it is the
  // only reason for a second one.
  posix::write_fully(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(line), static_cast<std::int64_t>(length));
  if (line != on_stack) std::free(line);
}

std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  if (!console_taken || count <= 0) return 0;
  return static_cast<std::int32_t>(posix::write_fully(STDOUT_FILENO, data, count));
}

std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  if (!console_taken) return 0;
  return static_cast<std::int32_t>(posix::read_once(STDIN_FILENO, buffer, capacity));
}

}  // namespace vop

// Hang-up plays the part of the console window being closed: the
// end-of-program cleanup runs, then the signal takes its default course.
// Interrupt and termination keep their default outcome too; they only remove
// a temporary outfile first.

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
    remove_pending_outfile();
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

namespace {
// The mask in force before block_console_events, put back afterwards, so a
// signal the caller had blocked stays blocked.
sigset_t mask_before_block;
}  // namespace

void block_console_events() {
  const sigset_t set = console_event_set();
  sigprocmask(SIG_BLOCK, &set, &mask_before_block);
}

void unblock_console_events() { sigprocmask(SIG_SETMASK, &mask_before_block, nullptr); }

}  // namespace vop::posix

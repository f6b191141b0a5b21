// Hang-up plays the part of the console window being closed: the
// end-of-program cleanup runs, then the signal takes its default course.
// Interrupt and termination keep their default outcome too; they only remove
// a temporary outfile first.
#include <signal.h>

#include <cerrno>

#include "platform/posix/backend.h"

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
    run_end_of_program_cleanup();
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

void install_console_event_handlers() {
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

#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>

#include "platform/backend_common.h"
#include "platform/files.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

#ifdef VOP_COVERAGE
// Writes the coverage counters (gcc's runtime).
extern "C" void __gcov_dump();
#endif

namespace vop {
namespace {

// A closed standard descriptor would be handed out by the next open, and a
// file opened later would then receive console lines or be read as input.
void reopen_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (sys.fcntl(fd, F_GETFD, 0) != -1 || errno != EBADF) continue;
    const int null_fd = sys.open("/dev/null", O_RDWR | O_NOCTTY, 0);
    if (null_fd < 0 || null_fd == fd) continue;
    sys.dup2(null_fd, fd);
    sys.close(null_fd);
  }
}

void ignore_signal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

namespace posix {

void end_of_program_cleanup() {
  restore_fault_handling();
  close_all_files();
  undo_unfinished_outfile();
}

}  // namespace posix

void start_services(int argc, char** argv) {
  posix::start_fault_plan();
  posix::keep_arguments(argc, argv);
  posix::reset_console();
  posix::reset_file_table();
  posix::forget_unfinished_outfile();
  reopen_closed_standard_descriptors();
  // A closed pipe, and a file that reached the size limit, are failed writes
  // that the program reports, not reasons to die half-way through.
  ignore_signal(SIGPIPE);
  ignore_signal(SIGXFSZ);
  posix::register_console_event_handler();
}

void end_process(std::uint32_t exit_code) {
  posix::end_of_program_cleanup();
#ifdef VOP_COVERAGE
  // The counters are written whatever file size limit the run was under.
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &unlimited);
  __gcov_dump();
#endif
  // No stdio is used anywhere, so there is nothing left to flush.
  _exit(static_cast<int>(exit_code));
}

}  // namespace vop

// Faults become a message and exit code 1 instead of a core dump: the fault
// signals are caught on an alternate stack (so that a stack overflow is
// reported too), and C++ memory exhaustion takes the same road.

namespace vop {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int fault_signal_count = sizeof fault_signals / sizeof fault_signals[0];

struct sigaction actions_before[fault_signal_count];
bool handlers_installed = false;
void (*installed_handler)() = nullptr;
volatile sig_atomic_t reporting_fault = 0;
volatile std::uint32_t current_fault_code = 0;

alignas(64) unsigned char alternate_stack[128 * 1024];

// Each fault signal becomes the exception code Windows reports for the same
// fault, so that the crash handler tells them apart by code alone, the same
// way on both systems: SIGSEGV and SIGBUS are the access violation, and every
// other code reads as an unknown error.
std::uint32_t code_of_fault(int signal_number, const siginfo_t* info) {
  const int detail = info != nullptr ? info->si_code : 0;
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
      return access_violation_code;
    case SIGFPE:
      switch (detail) {
        case FPE_INTDIV:
          return 0xC0000094u;
        case FPE_INTOVF:
          return 0xC0000095u;
        case FPE_FLTDIV:
          return 0xC000008Eu;
        case FPE_FLTOVF:
          return 0xC0000091u;
        case FPE_FLTUND:
          return 0xC0000093u;
        case FPE_FLTRES:
          return 0xC000008Fu;
        default:
          return 0xC0000090u;
      }
    case SIGILL:
      return detail == ILL_PRVOPC || detail == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP:
      return 0x80000003u;
    default:
      return 0xC000001Cu;
  }
}

extern "C" void on_fault(int signal_number, siginfo_t* info, void*) {
  // A fault while the first one is being reported ends the run quietly.
  if (reporting_fault) _exit(1);
  reporting_fault = 1;
  if (signal_number == SIGBUS && info != nullptr && posix::inside_mapped_input(info->si_addr))
    posix::report_mapped_input_fault();
  current_fault_code = code_of_fault(signal_number, info);
  if (installed_handler != nullptr) installed_handler();
  _exit(1);
}

void on_memory_exhausted() { fatal_error("Memory allocation/write error."); }

// An exception nobody caught would otherwise end in a report on standard
// error; an allocation that was too large counts as memory exhaustion.
void on_uncaught_exception() {
  fatal_error(uncaught_exception_is_memory_exhaustion() ? "Memory allocation/write error."
                                                        : "An unknown error occured.");
}

void use_alternate_stack() {
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

}  // namespace

namespace posix {

void restore_fault_handling() {
  // While a fault is being reported the handlers stay, so that a second
  // fault during the cleanup still ends quietly with exit code 1.
  if (!handlers_installed || reporting_fault) return;
  for (int i = 0; i < fault_signal_count; ++i) sigaction(fault_signals[i], &actions_before[i], nullptr);
  handlers_installed = false;
}

}  // namespace posix

void install_crash_handler(void (*handler)()) {
  installed_handler = handler;
  use_alternate_stack();
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  sigemptyset(&action.sa_mask);
  // Without SA_NODEFER a second fault of the same kind inside the handler
  // would meet a blocked signal and kill the process outright.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int i = 0; i < fault_signal_count; ++i) {
    sigaction(fault_signals[i], &action, handlers_installed ? nullptr : &actions_before[i]);
  }
  handlers_installed = true;
  std::set_new_handler(on_memory_exhausted);
  std::set_terminate(on_uncaught_exception);
}

std::uint32_t fault_code() { return current_fault_code; }

}  // namespace vop

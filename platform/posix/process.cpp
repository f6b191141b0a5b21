#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/backend.h"

namespace vop {
namespace {

// A closed standard descriptor would be handed out by the next open, and a
// file opened later would then receive console lines or be read as input.
void reopen_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null_fd < 0 || null_fd == fd) continue;
    dup2(null_fd, fd);
    close(null_fd);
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

void run_end_of_program_cleanup() {
  restore_fault_handlers();
  close_all_files();
  remove_pending_outfile();
}

}  // namespace posix

void start_services(int argc, char** argv) {
  posix::keep_arguments(argc, argv);
  posix::reset_console();
  posix::reset_file_table();
  posix::forget_pending_outfile();
  reopen_closed_standard_descriptors();
  // A closed pipe, and a file that reached the size limit, are failed writes
  // that the program reports, not reasons to die half-way through.
  ignore_signal(SIGPIPE);
  ignore_signal(SIGXFSZ);
  posix::install_console_event_handlers();
}

void end_process(std::uint32_t exit_code) {
  posix::run_end_of_program_cleanup();
  // No stdio is used anywhere, so there is nothing left to flush.
  _exit(static_cast<int>(exit_code));
}

}  // namespace vop

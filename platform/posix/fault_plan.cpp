// The fault plan of the program built for the fault-injection tests (never
// part of the shipped program). At start-up it reads VOP_FAULT_PLAN, a list
// of items separated by ";":
//
//   log=PATH      each call through the table appends its name and a line
//                 feed to PATH, so a clean run tells how many calls a run
//                 makes and which;
//   fail=N:ERROR  the Nth call (counting from 1) fails with ERROR, an errno
//                 name such as EIO, and does not take place; a close takes
//                 place and then reports the failure, as the system's own
//                 close does. SHORT instead makes a read or write move at
//                 most half the bytes asked for, and NOTHING makes it move
//                 none (a read then meets the end of the file);
//   pause=N:PATH  before the Nth call the program opens PATH (a named pipe)
//                 for reading and waits until its writer closes it;
//   after=N:PATH  the same wait once the Nth call has returned, before the
//                 program sees its result;
//   threads=PATH  each call made by another thread than the one that started
//                 the program (the piece writer's) appends its name to PATH
//                 as well;
//   writer=on     every output is written by the piece writer, whatever its
//                 length and however many CPUs the program may use;
//                 writer=off: none is.
//
// N may also be NAME#K, the Kth call of that name ("write#64"), and either
// may be a range, "K..L", for every call from the Kth to the Lth.
//
// The plan's own reads and writes go straight to the system, uncounted.
// Both threads make calls: the counting is done under a lock that neither
// waits inside nor is interrupted in (every signal is held meanwhile), so a
// signal handler's own calls count too; a pause waits outside it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/fault_plan_route.h"
#include "platform/fault_plan_steps.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"

namespace vop::posix {

constinit system_calls sys = direct_calls;

namespace {

// SHORT and NOTHING in a plan: not errnos.
constexpr int short_transfer = -1;
constexpr int no_transfer = -2;

struct named_error {
  const char* name;
  int value;
};

constexpr named_error error_names[] = {
    {"EINTR", EINTR},
    {"EAGAIN", EAGAIN},
    {"EIO", EIO},
    {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},
    {"EPIPE", EPIPE},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"EMFILE", EMFILE},
    {"ENFILE", ENFILE},
    {"ENOMEM", ENOMEM},
    {"EEXIST", EEXIST},
    {"ENOENT", ENOENT},
    {"EINVAL", EINVAL},
    {"EOVERFLOW", EOVERFLOW},
    {"ESPIPE", ESPIPE},
    {"EROFS", EROFS},
    {"EBUSY", EBUSY},
    {"EMLINK", EMLINK},
    {"ENOLCK", ENOLCK},
    {"ENOSYS", ENOSYS},
    {"EISDIR", EISDIR},
    {"EOPNOTSUPP", EOPNOTSUPP},
    {"ELOOP", ELOOP},
    {"ENOTDIR", ENOTDIR},
    {"EXDEV", EXDEV},
    {"ENAMETOOLONG", ENAMETOOLONG},
    {"EBADF", EBADF},
    {"EDEADLK", EDEADLK},
    {"SHORT", short_transfer},
    {"NOTHING", no_transfer},
};

struct planned_step {
  planned_call call;
  int error = 0;             // for a failure
  char pipe_path[512] = {};  // for a pause
};

constexpr int most_steps = 16;
planned_step failures[most_steps];
int failure_count = 0;
planned_step pauses[most_steps];
int pause_count = 0;
planned_step pauses_after[most_steps];
int pause_after_count = 0;
int log_fd = -1;
int thread_log_fd = -1;
pthread_t first_thread;
unsigned long calls_made = 0;
// The number of the call each thread made last, for its waits after it.
thread_local unsigned long this_call = 0;

std::atomic_flag plan_busy = ATOMIC_FLAG_INIT;

class plan_lock {
 public:
  plan_lock() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
    while (plan_busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~plan_lock() {
    plan_busy.clear(std::memory_order_release);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  plan_lock(const plan_lock&) = delete;
  plan_lock& operator=(const plan_lock&) = delete;

 private:
  sigset_t before_;
};

void append_line(int fd, const char* name) {
  if (fd < 0) return;
  char line[64];
  const std::size_t length = std::strlen(name);
  std::memcpy(line, name, length);
  line[length] = '\n';
  // The log is only read once the run has ended; a lost line shows as a
  // count that does not match.
  static_cast<void>(::write(fd, line, length + 1));
}

void append_to_log(const char* name) {
  append_line(log_fd, name);
  if (!pthread_equal(pthread_self(), first_thread)) append_line(thread_log_fd, name);
}

void wait_at(const char* pipe_path) {
  const int fd = ::open(pipe_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte;
  while (::read(fd, &byte, 1) > 0 || errno == EINTR) {
  }
  ::close(fd);
}

// Counts the call; the errno it is to fail with, short_transfer, or 0.
int fault_for_next_call(const char* name) {
  const char* pause_at[most_steps];
  int pauses_due = 0;
  int error = 0;
  {
    const plan_lock counting;
    this_call = ++calls_made;
    append_to_log(name);
    for (int i = 0; i < pause_count; ++i) {
      if (step_reached(pauses[i].call, this_call, name)) pause_at[pauses_due++] = pauses[i].pipe_path;
    }
    for (int i = 0; i < failure_count; ++i) {
      if (step_reached(failures[i].call, this_call, name)) error = failures[i].error;
    }
  }
  for (int i = 0; i < pauses_due; ++i) wait_at(pause_at[i]);
  return error;
}

// The waits after the call now returned; errno stays as the call left it.
void wait_after_call(const char* name) {
  const int error = errno;
  const char* pause_at[most_steps];
  int pauses_due = 0;
  {
    const plan_lock counting;
    for (int i = 0; i < pause_after_count; ++i) {
      if (step_reached(pauses_after[i].call, this_call, name)) pause_at[pauses_due++] = pauses_after[i].pipe_path;
    }
  }
  for (int i = 0; i < pauses_due; ++i) wait_at(pause_at[i]);
  errno = error;
}

// What the routed calls (fault_plan_route.h) need of this backend.
struct posix_plan {
  static constexpr int short_transfer = vop::posix::short_transfer;
  static constexpr int no_transfer = vop::posix::no_transfer;
  static system_calls& calls() { return sys; }
  static const system_calls& direct() { return direct_calls; }
  static int fault_for_next_call(const char* name) { return vop::posix::fault_for_next_call(name); }
  static void call_returned(const char* name) { wait_after_call(name); }
  static void set_error(int error) { errno = error; }
  template <typename Result>
  static Result failed() {
    if constexpr (std::is_pointer_v<Result>) {
      return nullptr;
    } else {
      return -1;
    }
  }
  template <typename Result>
  static Result failure_marker() {
    return MAP_FAILED;
  }
  template <typename Result, typename Arguments>
  static Result moved_nothing(Arguments&) {
    return 0;
  }
};

template <auto field, failure_kind kind = failure_kind::not_made>
void route(const char* name) {
  vop::route<posix_plan, field, kind>(name);
}

void route_every_call() {
  route<&system_calls::open>("open");
  route<&system_calls::openat>("openat");
  route<&system_calls::read, failure_kind::may_be_short>("read");
  route<&system_calls::write, failure_kind::may_be_short>("write");
  route<&system_calls::writev>("writev");
  route<&system_calls::pread, failure_kind::may_be_short>("pread");
  route<&system_calls::pwrite, failure_kind::may_be_short>("pwrite");
  route<&system_calls::lseek>("lseek");
  route<&system_calls::fstat>("fstat");
  route<&system_calls::stat>("stat");
  route<&system_calls::lstat>("lstat");
  route<&system_calls::ftruncate>("ftruncate");
#if VOP_HAVE_FALLOCATE
  route<&system_calls::fallocate>("fallocate");
#endif
#if VOP_HAVE_POSIX_FALLOCATE
  route<&system_calls::posix_fallocate>("posix_fallocate");
#endif
  route<&system_calls::fchmod>("fchmod");
  route<&system_calls::fchown>("fchown");
  route<&system_calls::linkat>("linkat");
  route<&system_calls::renameat>("renameat");
#if VOP_HAVE_RENAMEAT2
  route<&system_calls::renameat2>("renameat2");
#endif
  route<&system_calls::unlinkat>("unlinkat");
  route<&system_calls::flock>("flock");
  route<&system_calls::fcntl>("fcntl");
  route<&system_calls::close, failure_kind::made_all_same>("close");
  route<&system_calls::dup>("dup");
  route<&system_calls::dup2>("dup2");
  route<&system_calls::poll>("poll");
  route<&system_calls::readlink>("readlink");
  route<&system_calls::realpath>("realpath");
  route<&system_calls::faccessat>("faccessat");
  route<&system_calls::calloc>("calloc");
  route<&system_calls::malloc>("malloc");
  route<&system_calls::realloc>("realloc");
  route<&system_calls::mmap, failure_kind::marked_failure>("mmap");
#if VOP_HAVE_MREMAP
  route<&system_calls::mremap, failure_kind::marked_failure>("mremap");
#endif
  route<&system_calls::munmap>("munmap");
  route<&system_calls::madvise>("madvise");
  route<&system_calls::mprotect>("mprotect");
}

int error_by_name(const std::string& name) {
  for (const named_error& entry : error_names) {
    if (name == entry.name) return entry.value;
  }
  return EIO;
}

// The log stays clear of the standard descriptors, which start-up may still
// have to reopen.
int open_log(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
  ::close(fd);
  return moved;
}

void take_pause(const std::string& value, planned_step* list, int& count) {
  planned_step step;
  std::string text;
  if (count < most_steps && split_step(value, step.call, text) && text.size() < sizeof step.pipe_path) {
    std::memcpy(step.pipe_path, text.c_str(), text.size() + 1);
    list[count++] = step;
  }
}

void take_item(const std::string& key, const std::string& value) {
  planned_step step;
  std::string text;
  if (key == "log") {
    log_fd = open_log(value);
  } else if (key == "threads") {
    thread_log_fd = open_log(value);
  } else if (key == "writer") {
    told_writer = value == "on" ? writer_choice::always : writer_choice::never;
  } else if (key == "fail" && failure_count < most_steps && split_step(value, step.call, text)) {
    step.error = error_by_name(text);
    failures[failure_count++] = step;
  } else if (key == "pause") {
    take_pause(value, pauses, pause_count);
  } else if (key == "after") {
    take_pause(value, pauses_after, pause_after_count);
  }
}

}  // namespace

void start_fault_plan() {
  const char* plan = std::getenv("VOP_FAULT_PLAN");
  if (plan == nullptr || *plan == '\0') return;
  first_thread = pthread_self();
  for_each_plan_item(plan, take_item);
  route_every_call();
}

}  // namespace vop::posix

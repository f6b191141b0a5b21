// The piece writer's thread on POSIX threads, and the CPU count.
#include "platform/piece_writer.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend_common.h"
#include "platform/posix/backend.h"
#include "posix_features.h"

namespace vop {
namespace posix {

writer_choice told_writer = writer_choice::as_planned;

}  // namespace posix

namespace {

pthread_t thread;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
void (*thread_body)() = nullptr;

extern "C" void* run_writer(void*) {
  thread_body();
  return nullptr;
}

// The signals the writer never takes: all but the faults, which the system
// delivers to the thread that made them whatever its mask says.
sigset_t signals_kept_off_writer() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
  return set;
}

}  // namespace

void writer_lock() { pthread_mutex_lock(&lock); }
void writer_unlock() { pthread_mutex_unlock(&lock); }
void writer_wait() { pthread_cond_wait(&changed, &lock); }
void writer_wake_all() { pthread_cond_broadcast(&changed); }

void writer_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

bool writer_start(void (*body)()) {
  thread_body = body;
  const sigset_t kept_off = signals_kept_off_writer();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &kept_off, &before);
  const bool started = pthread_create(&thread, nullptr, run_writer, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

void writer_join() { pthread_join(thread, nullptr); }

void writer_nap() {
  const timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

writer_choice told_writer_choice() { return posix::told_writer; }

int usable_cpu_count() {
#if VOP_HAVE_SCHED_GETAFFINITY
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace vop

// The piece writer's thread on POSIX threads, the gate it passes around each
// write, and the CPU count.
#include "platform/piece_writer.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/backend_common.h"
#include "platform/posix/backend.h"
#include "posix_features.h"

namespace vop {
namespace posix {

writer_choice told_writer = writer_choice::as_planned;

namespace {

// Where the writer stands with respect to the system: between writes, inside
// one, or kept out for good by a handler that puts the outfile back.
enum gate_state : int { gate_open, gate_in_write, gate_closed };

std::atomic<int> writer_gate{gate_open};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void close_writer_gate() {
  const timespec pause{0, 1000000};
  for (;;) {
    int expected = gate_open;
    if (writer_gate.compare_exchange_strong(expected, gate_closed, std::memory_order_acq_rel)) return;
    if (expected == gate_closed) return;
    nanosleep(&pause, nullptr);
  }
}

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
  posix::writer_gate.store(posix::gate_open, std::memory_order_release);
  const sigset_t kept_off = signals_kept_off_writer();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &kept_off, &before);
  const bool started = pthread_create(&thread, nullptr, run_writer, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

void writer_join() { pthread_join(thread, nullptr); }

// A handler that puts the outfile back closes the gate first: it waits for a
// write in progress to return, and no write begins after.
bool writer_write(bool (*write)(const std::uint8_t*, std::int64_t), const std::uint8_t* piece, std::int64_t length) {
  int expected = posix::gate_open;
  if (!posix::writer_gate.compare_exchange_strong(expected, posix::gate_in_write, std::memory_order_acq_rel))
    return false;
  const bool written = write(piece, length);
  expected = posix::gate_in_write;
  posix::writer_gate.compare_exchange_strong(expected, posix::gate_open, std::memory_order_acq_rel);
  return written;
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

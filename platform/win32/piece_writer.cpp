// The piece writer's thread on Win32, and the CPU count. The console-event
// handler runs on a thread of the system's; what keeps it from putting the
// outfile back while the writer is inside a write, and the writer from
// starting another after, is the outfile's own guard, which every write to
// the outfile takes (outfiles.cpp). Console events are never handled on the
// writer's thread.
#include "platform/piece_writer.h"

#include <atomic>
#include <bit>

#include "platform/backend_common.h"
#include "platform/win32/backend.h"

namespace vop {

writer_choice win32::told_writer = writer_choice::as_planned;

namespace {

HANDLE thread = nullptr;
CRITICAL_SECTION lock;
bool lock_made = false;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
void (*thread_body)() = nullptr;

std::atomic<bool> running{false};

DWORD WINAPI run_writer(void*) {
  running = true;
  thread_body();
  // The handler ends the process from its own thread, which Wine does not
  // always survive when a thread is ending at that moment: once an event
  // has come, this one waits for the end, as the main thread does.
  win32::yield_to_console_event();
  return 0;
}

// The console-event handler ends the process from its own thread; Wine
// reports on standard error a thread it finds still starting then. So the
// thread is started as a step on the outfile, which the handler waits for,
// and the step ends once the thread runs.
void start_thread() {
  running = false;
  thread = CreateThread(nullptr, 0, run_writer, nullptr, 0, nullptr);
  if (thread == nullptr) return;
  while (!running) SwitchToThread();
}

}  // namespace

void writer_lock() { EnterCriticalSection(&lock); }
void writer_unlock() { LeaveCriticalSection(&lock); }
void writer_wait() { SleepConditionVariableCS(&changed, &lock, INFINITE); }
void writer_wake_all() { WakeAllConditionVariable(&changed); }
void writer_relax() { YieldProcessor(); }

bool writer_start(void (*body)()) {
  if (!lock_made) {
    InitializeCriticalSection(&lock);
    lock_made = true;
  }
  thread_body = body;
  win32::as_outfile_step(start_thread);
  return thread != nullptr;
}

void writer_join() {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  thread = nullptr;
}

void writer_nap() { Sleep(1); }

writer_choice told_writer_choice() { return win32::told_writer; }

int usable_cpu_count() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  const int count = std::popcount(static_cast<unsigned long long>(process));
  return count > 0 ? count : 1;
}

}  // namespace vop

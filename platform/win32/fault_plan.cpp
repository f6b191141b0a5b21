// The fault plan of the program built for the fault-injection tests (never
// part of the shipped program). At start-up it reads VOP_FAULT_PLAN, a list
// of items separated by ";", as the POSIX build does:
//
//   log=PATH      each call through the table appends its Win32 name and a
//                 line feed to PATH, so a clean run tells how many calls a
//                 run makes and which;
//   fail=N:ERROR  the Nth call (counting from 1) fails with ERROR, a Win32
//                 error name such as ERROR_DISK_FULL, and does not take
//                 place; CloseHandle takes place and then reports the
//                 failure. SHORT instead makes a ReadFile or WriteFile move
//                 at most half the bytes asked for, and NOTHING makes it move
//                 none (a read then meets the end of the file);
//   event=N:EVENT before the Nth call the console event EVENT (CTRL_C_EVENT,
//                 CTRL_BREAK_EVENT or CTRL_CLOSE_EVENT) arrives the way the
//                 system delivers it: the handler runs on a thread of its
//                 own, and when it hands the event on, the process ends with
//                 the status the system gives it. The main thread goes on
//                 once the handler has ended or has waited for a while;
//   threads=PATH  each call made by another thread than the one that started
//                 the program (the piece writer's) appends its name to PATH
//                 as well;
//   writer=on     every output is written by the piece writer, whatever its
//                 length and however many CPUs the program may use;
//                 writer=off: none is.
//
// N may also be NAME#K, the Kth call of that name ("WriteFile#3"), and
// either may be a range, "K..L", for every call from the Kth to the Lth. The
// POSIX plan's pause has no counterpart: Wine opens a named pipe without
// waiting for its writer.
//
// The plan's own calls go straight to the system, uncounted.
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/fault_plan_route.h"
#include "platform/fault_plan_steps.h"
#include "platform/win32/backend.h"

namespace vop::win32 {

constinit system_calls sys = direct_calls;

namespace {

// SHORT and NOTHING in a plan: not Win32 errors.
constexpr DWORD short_transfer = 0xFFFFFFFFu;
constexpr DWORD no_transfer = 0xFFFFFFFEu;

struct named_value {
  const char* name;
  DWORD value;
};

constexpr named_value error_names[] = {
    {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND},
    {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND},
    {"ERROR_TOO_MANY_OPEN_FILES", ERROR_TOO_MANY_OPEN_FILES},
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
    {"ERROR_INVALID_HANDLE", ERROR_INVALID_HANDLE},
    {"ERROR_NOT_ENOUGH_MEMORY", ERROR_NOT_ENOUGH_MEMORY},
    {"ERROR_OUTOFMEMORY", ERROR_OUTOFMEMORY},
    {"ERROR_INVALID_DRIVE", ERROR_INVALID_DRIVE},
    {"ERROR_NOT_SAME_DEVICE", ERROR_NOT_SAME_DEVICE},
    {"ERROR_WRITE_PROTECT", ERROR_WRITE_PROTECT},
    {"ERROR_NOT_READY", ERROR_NOT_READY},
    {"ERROR_CRC", ERROR_CRC},
    {"ERROR_WRITE_FAULT", ERROR_WRITE_FAULT},
    {"ERROR_READ_FAULT", ERROR_READ_FAULT},
    {"ERROR_GEN_FAILURE", ERROR_GEN_FAILURE},
    {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION},
    {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION},
    {"ERROR_HANDLE_EOF", ERROR_HANDLE_EOF},
    {"ERROR_HANDLE_DISK_FULL", ERROR_HANDLE_DISK_FULL},
    {"ERROR_NOT_SUPPORTED", ERROR_NOT_SUPPORTED},
    {"ERROR_NETNAME_DELETED", ERROR_NETNAME_DELETED},
    {"ERROR_FILE_EXISTS", ERROR_FILE_EXISTS},
    {"ERROR_INVALID_PARAMETER", ERROR_INVALID_PARAMETER},
    {"ERROR_BROKEN_PIPE", ERROR_BROKEN_PIPE},
    {"ERROR_DISK_FULL", ERROR_DISK_FULL},
    {"ERROR_INVALID_NAME", ERROR_INVALID_NAME},
    {"ERROR_NEGATIVE_SEEK", ERROR_NEGATIVE_SEEK},
    {"ERROR_ALREADY_EXISTS", ERROR_ALREADY_EXISTS},
    {"ERROR_FILENAME_EXCED_RANGE", ERROR_FILENAME_EXCED_RANGE},
    {"ERROR_NO_DATA", ERROR_NO_DATA},
    {"ERROR_OPERATION_ABORTED", ERROR_OPERATION_ABORTED},
    {"ERROR_IO_DEVICE", ERROR_IO_DEVICE},
    {"ERROR_COMMITMENT_LIMIT", ERROR_COMMITMENT_LIMIT},
    {"ERROR_INVALID_FUNCTION", ERROR_INVALID_FUNCTION},
    {"ERROR_USER_MAPPED_FILE", ERROR_USER_MAPPED_FILE},
    {"SHORT", short_transfer},
    {"NOTHING", no_transfer},
};

constexpr named_value event_names[] = {
    {"CTRL_C_EVENT", CTRL_C_EVENT},
    {"CTRL_BREAK_EVENT", CTRL_BREAK_EVENT},
    {"CTRL_CLOSE_EVENT", CTRL_CLOSE_EVENT},
};

// The status the system ends a process with when its console handlers hand
// an event on.
constexpr UINT console_event_status = 0xC000013Au;

struct planned_step {
  planned_call call;
  DWORD value = 0;  // the error, or the event
};

constexpr int most_steps = 16;
planned_step failures[most_steps];
int failure_count = 0;
planned_step events[most_steps];
int event_count = 0;
HANDLE log_file = INVALID_HANDLE_VALUE;
HANDLE thread_log_file = INVALID_HANDLE_VALUE;
unsigned long calls_made = 0;
DWORD main_thread = 0;
// The console-event thread calls through the table too; its calls are not
// counted or failed, so that a plan means the same call in every run. The
// main thread's and the piece writer's are, under a lock that no wait is
// made inside.
thread_local bool handling_event = false;
CRITICAL_SECTION plan_lock;

void append_line(HANDLE file, const char* name) {
  if (file == INVALID_HANDLE_VALUE) return;
  char line[64];
  const std::size_t length = std::strlen(name);
  std::memcpy(line, name, length);
  line[length] = '\n';
  // The log is only read once the run has ended; a lost line shows as a
  // count that does not match.
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(length + 1), &written, nullptr);
}

void append_to_log(const char* name) {
  append_line(log_file, name);
  if (GetCurrentThreadId() != main_thread) append_line(thread_log_file, name);
}

DWORD WINAPI deliver_event(void* event) {
  handling_event = true;
  if (!on_console_event(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(event)))) {
    ExitProcess(console_event_status);
  }
  return 0;
}

// How long the main thread lets the handler run before it goes on: long
// enough for a handler that is not held up to end the process first.
constexpr DWORD event_wait_ms = 100;

void deliver(DWORD event) {
  HANDLE thread = CreateThread(nullptr, 0, deliver_event, reinterpret_cast<void*>(std::uintptr_t{event}), 0, nullptr);
  if (thread == nullptr) return;
  WaitForSingleObject(thread, event_wait_ms);
  CloseHandle(thread);
}

// Counts the call; the error it is to fail with, short_transfer, or 0.
DWORD fault_for_next_call(const char* name) {
  if (handling_event) return 0;
  DWORD events_due[most_steps];
  int due = 0;
  DWORD error = 0;
  EnterCriticalSection(&plan_lock);
  const unsigned long this_call = ++calls_made;
  append_to_log(name);
  for (int i = 0; i < event_count; ++i) {
    if (step_reached(events[i].call, this_call, name)) events_due[due++] = events[i].value;
  }
  for (int i = 0; i < failure_count; ++i) {
    if (step_reached(failures[i].call, this_call, name)) error = failures[i].value;
  }
  LeaveCriticalSection(&plan_lock);
  for (int i = 0; i < due; ++i) deliver(events_due[i]);
  return error;
}

// What the routed calls (fault_plan_route.h) need of this backend.
struct win32_plan {
  static constexpr DWORD short_transfer = vop::win32::short_transfer;
  static constexpr DWORD no_transfer = vop::win32::no_transfer;
  static system_calls& calls() { return sys; }
  static const system_calls& direct() { return direct_calls; }
  static DWORD fault_for_next_call(const char* name) { return vop::win32::fault_for_next_call(name); }
  static void call_returned(const char*) {}
  static void set_error(DWORD error) { SetLastError(error); }
  // 0, FALSE or NULL.
  template <typename Result>
  static Result failed() {
    return Result{};
  }
  template <typename Result>
  static Result failure_marker() {
    return INVALID_HANDLE_VALUE;
  }
  // The call succeeds and reports no byte moved (the fourth argument).
  template <typename Result, typename Arguments>
  static Result moved_nothing(Arguments& arguments) {
    if (auto* moved = std::get<3>(arguments)) *moved = 0;
    return TRUE;
  }
};

template <auto field, failure_kind kind = failure_kind::not_made>
void route(const char* name) {
  vop::route<win32_plan, field, kind>(name);
}

void route_every_call() {
  route<&system_calls::create_file, failure_kind::marked_failure>("CreateFileA");
  route<&system_calls::read_file, failure_kind::may_be_short>("ReadFile");
  route<&system_calls::write_file, failure_kind::may_be_short>("WriteFile");
  route<&system_calls::write_console>("WriteConsoleA");
  route<&system_calls::close_handle, failure_kind::made_all_same>("CloseHandle");
  route<&system_calls::set_file_pointer>("SetFilePointerEx");
  route<&system_calls::get_file_size>("GetFileSizeEx");
  route<&system_calls::get_file_type>("GetFileType");
  route<&system_calls::set_end_of_file>("SetEndOfFile");
  route<&system_calls::get_file_information>("GetFileInformationByHandle");
  route<&system_calls::get_final_path>("GetFinalPathNameByHandleA");
  route<&system_calls::lock_file>("LockFileEx");
  route<&system_calls::move_file>("MoveFileExA");
  route<&system_calls::delete_file>("DeleteFileA");
  route<&system_calls::set_file_attributes>("SetFileAttributesA");
  route<&system_calls::find_first_file, failure_kind::marked_failure>("FindFirstFileA");
  route<&system_calls::heap_create>("HeapCreate");
  route<&system_calls::heap_alloc>("HeapAlloc");
  route<&system_calls::heap_realloc>("HeapReAlloc");
  route<&system_calls::virtual_alloc>("VirtualAlloc");
  route<&system_calls::create_file_mapping>("CreateFileMappingA");
  route<&system_calls::map_view_of_file>("MapViewOfFile");
}

DWORD value_by_name(const std::string& name, const named_value* table, std::size_t count, DWORD otherwise) {
  for (std::size_t i = 0; i < count; ++i) {
    if (name == table[i].name) return table[i].value;
  }
  return otherwise;
}

HANDLE open_log(const std::string& path) {
  return CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void take_item(const std::string& key, const std::string& value) {
  planned_step step;
  std::string text;
  if (key == "log") {
    log_file = open_log(value);
  } else if (key == "threads") {
    thread_log_file = open_log(value);
  } else if (key == "writer") {
    told_writer = value == "on" ? writer_choice::always : writer_choice::never;
  } else if (key == "fail" && failure_count < most_steps && split_step(value, step.call, text)) {
    step.value = value_by_name(text, error_names, std::size(error_names), ERROR_IO_DEVICE);
    failures[failure_count++] = step;
  } else if (key == "event" && event_count < most_steps && split_step(value, step.call, text)) {
    step.value = value_by_name(text, event_names, std::size(event_names), CTRL_C_EVENT);
    events[event_count++] = step;
  }
}

}  // namespace

void start_fault_plan() {
  char plan[4096];
  const DWORD length = GetEnvironmentVariableA("VOP_FAULT_PLAN", plan, sizeof plan);
  if (length == 0 || length >= sizeof plan) return;
  main_thread = GetCurrentThreadId();
  InitializeCriticalSection(&plan_lock);
  for_each_plan_item(std::string(plan, length), take_item);
  route_every_call();
}

}  // namespace vop::win32

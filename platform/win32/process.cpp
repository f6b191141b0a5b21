// Service start-up and process end; unhandled faults, C++ allocation failure
// and uncaught exceptions all end in the program's crash handler.
#include "platform/process.h"

#include <atomic>
#include <exception>
#include <new>

#include "platform/backend_common.h"
#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

HMODULE module_handle = nullptr;
HANDLE general_heap = nullptr;
std::atomic<bool> cleanup_done{false};

}  // namespace

HANDLE general_pool() {
  if (general_heap == nullptr) general_heap = sys.heap_create(0, 4096, 0);
  return general_heap;
}

HMODULE own_module() {
  if (module_handle == nullptr) module_handle = GetModuleHandleA(nullptr);
  return module_handle;
}

void end_of_program_cleanup() {
  // The console-close event runs this on its own thread while the main
  // thread may be ending the process too; whoever comes first does it.
  if (cleanup_done.exchange(true)) return;
  restore_fault_handling();
  undo_unfinished_outfile();
  close_all_files();
}

}  // namespace win32

void start_services(int argc, char** argv) {
  win32::start_fault_plan();
  win32::start_outfile_guard();
  win32::keep_arguments(argc, argv);
  win32::own_module();
  win32::general_pool();
  win32::reset_file_table();
  win32::start_block_pool();
}

void end_process(std::uint32_t exit_code) {
  win32::yield_to_console_event();
  win32::end_of_program_cleanup();
  if (HANDLE pool = win32::general_pool()) HeapDestroy(pool);
  ExitProcess(exit_code);
}

}  // namespace vop

namespace vop {
namespace win32 {
namespace {

// Any code other than the access violation reads as "unknown".
constexpr std::uint32_t uncaught_exception_code = 0xE0474343u;

void (*crash_procedure)() = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER filter_before = nullptr;
bool filter_installed = false;
std::atomic<std::uint32_t> recorded_fault{0};
std::atomic<bool> reporting{false};

[[noreturn]] void report_fault(std::uint32_t code) {
  // A second fault while the first is being reported ends the process
  // without a word.
  if (reporting.exchange(true) || crash_procedure == nullptr) ExitProcess(1);
  recorded_fault = code;
  crash_procedure();
  ExitProcess(1);
}

// The mapped input could not be read in (the file failed under the mapping).
bool fault_in_mapped_input(const EXCEPTION_RECORD& record) {
  return record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR && record.NumberParameters >= 2 &&
         inside_mapped_input(reinterpret_cast<const void*>(record.ExceptionInformation[1]));
}

LONG WINAPI fault_filter(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
  if (record != nullptr && fault_in_mapped_input(*record)) {
    if (reporting.exchange(true)) ExitProcess(1);
    fatal_error(mapped_input_fault_message());
  }
  report_fault(record != nullptr ? record->ExceptionCode : 0);
}

// Memory exhaustion in a C++ allocation is the same outcome as a memory
// access fault.
void memory_exhausted() { report_fault(access_violation_code); }

// The runtime's default would print to standard error. An allocation that
// was too large counts as memory exhaustion.
[[noreturn]] void uncaught_exception() {
  report_fault(uncaught_exception_is_memory_exhaustion() ? access_violation_code : uncaught_exception_code);
}

}  // namespace

void restore_fault_handling() {
  // While a fault is being reported the filter stays, so that a second fault
  // during the cleanup still ends quietly with exit code 1.
  if (!filter_installed || reporting) return;
  filter_installed = false;
  SetUnhandledExceptionFilter(filter_before);
}

}  // namespace win32

void install_crash_handler(void (*handler)()) {
  win32::crash_procedure = handler;
  // A stack overflow is reported on the overflowed stack itself; this keeps
  // room there for the report.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);
  win32::filter_before = SetUnhandledExceptionFilter(win32::fault_filter);
  win32::filter_installed = true;
  std::set_new_handler(win32::memory_exhausted);
  std::set_terminate(win32::uncaught_exception);
}

std::uint32_t fault_code() { return win32::recorded_fault; }

}  // namespace vop

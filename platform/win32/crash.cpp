// Unhandled faults, C++ allocation failure and uncaught exceptions all end
// in the program's crash handler.
#include <atomic>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/process.h"
#include "platform/win32/win32_services.h"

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

LONG WINAPI fault_filter(EXCEPTION_POINTERS* info) {
  const std::uint32_t code =
      info != nullptr && info->ExceptionRecord != nullptr ? info->ExceptionRecord->ExceptionCode : 0;
  report_fault(code);
}

// Memory exhaustion in a C++ allocation is the same outcome as a memory
// access fault.
void memory_exhausted() { report_fault(access_violation_code); }

// The runtime's default would print to standard error. An allocation that
// was too large counts as memory exhaustion.
[[noreturn]] void uncaught_exception() {
  std::uint32_t code = uncaught_exception_code;
  if (const std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
      code = access_violation_code;
    } catch (const std::length_error&) {
      code = access_violation_code;
    } catch (...) {
    }
  }
  report_fault(code);
}

}  // namespace

void restore_fault_filter() {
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

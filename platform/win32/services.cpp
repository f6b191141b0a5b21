// Service start-up and process end.
#include <atomic>

#include "platform/process.h"
#include "platform/win32/win32_services.h"

namespace vop {
namespace win32 {
namespace {

HMODULE module_handle = nullptr;
HANDLE general_heap = nullptr;
std::atomic<bool> cleanup_done{false};

}  // namespace

HANDLE general_pool() {
  if (general_heap == nullptr) general_heap = HeapCreate(0, 4096, 0);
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
  restore_fault_filter();
  close_all_files();
  remove_pending_temp_file();
}

}  // namespace win32

void start_services(int argc, char** argv) {
  win32::keep_arguments(argc, argv);
  win32::own_module();
  win32::general_pool();
  win32::reset_file_table();
  win32::start_block_pool();
}

void end_process(std::uint32_t exit_code) {
  win32::end_of_program_cleanup();
  if (HANDLE pool = win32::general_pool()) HeapDestroy(pool);
  ExitProcess(exit_code);
}

}  // namespace vop

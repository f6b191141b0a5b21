// Every Win32 call of the backend that can fail, in one table. The release
// build calls the system through a constant table, which the compiler turns
// into direct calls; the fault-seam build reads the table from a variable
// that a test plan fills with calls that fail on purpose. Nothing outside
// platform/win32 includes this.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vop::win32 {

struct system_calls {
  decltype(&CreateFileA) create_file;
  decltype(&ReadFile) read_file;
  decltype(&WriteFile) write_file;
  decltype(&WriteConsoleA) write_console;
  decltype(&CloseHandle) close_handle;
  decltype(&SetFilePointerEx) set_file_pointer;
  decltype(&GetFileSizeEx) get_file_size;
  decltype(&GetFileType) get_file_type;
  decltype(&SetEndOfFile) set_end_of_file;
  decltype(&GetFileInformationByHandle) get_file_information;
  decltype(&GetFinalPathNameByHandleA) get_final_path;
  decltype(&LockFileEx) lock_file;
  decltype(&MoveFileExA) move_file;
  decltype(&DeleteFileA) delete_file;
  decltype(&SetFileAttributesA) set_file_attributes;
  decltype(&FindFirstFileA) find_first_file;
  decltype(&HeapCreate) heap_create;
  decltype(&HeapAlloc) heap_alloc;
  decltype(&HeapReAlloc) heap_realloc;
  decltype(&VirtualAlloc) virtual_alloc;
};

inline constexpr system_calls direct_calls{
    &CreateFileA,
    &ReadFile,
    &WriteFile,
    &WriteConsoleA,
    &CloseHandle,
    &SetFilePointerEx,
    &GetFileSizeEx,
    &GetFileType,
    &SetEndOfFile,
    &GetFileInformationByHandle,
    &GetFinalPathNameByHandleA,
    &LockFileEx,
    &MoveFileExA,
    &DeleteFileA,
    &SetFileAttributesA,
    &FindFirstFileA,
    &HeapCreate,
    &HeapAlloc,
    &HeapReAlloc,
    &VirtualAlloc,
};

#if VOP_FAULT_SEAM
// The test build: filled by start_fault_plan.
extern system_calls sys;
// Reads the fault plan from the environment (once, at service start-up).
void start_fault_plan();
// Reports what the plan asked to be counted (at process end).
void finish_fault_plan();
#else
inline constexpr const system_calls& sys = direct_calls;
inline void start_fault_plan() {}
inline void finish_fault_plan() {}
#endif

}  // namespace vop::win32

// Every Win32 call of the backend that can fail goes through the table `sys`,
// so that the program built for the fault-injection tests can make any one
// of them fail (see fault_plan.cpp). In every other build the table is a
// constant of the system's own functions, and each call through it compiles
// to the direct call. Nothing outside platform/win32 uses this header.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vop::win32 {

// One entry per call; the fault plan's log names each by its Win32 name.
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
  decltype(&CreateFileMappingA) create_file_mapping;
  decltype(&MapViewOfFile) map_view_of_file;
};

inline constexpr system_calls direct_calls{
    .create_file = &CreateFileA,
    .read_file = &ReadFile,
    .write_file = &WriteFile,
    .write_console = &WriteConsoleA,
    .close_handle = &CloseHandle,
    .set_file_pointer = &SetFilePointerEx,
    .get_file_size = &GetFileSizeEx,
    .get_file_type = &GetFileType,
    .set_end_of_file = &SetEndOfFile,
    .get_file_information = &GetFileInformationByHandle,
    .get_final_path = &GetFinalPathNameByHandleA,
    .lock_file = &LockFileEx,
    .move_file = &MoveFileExA,
    .delete_file = &DeleteFileA,
    .set_file_attributes = &SetFileAttributesA,
    .find_first_file = &FindFirstFileA,
    .heap_create = &HeapCreate,
    .heap_alloc = &HeapAlloc,
    .heap_realloc = &HeapReAlloc,
    .virtual_alloc = &VirtualAlloc,
    .create_file_mapping = &CreateFileMappingA,
    .map_view_of_file = &MapViewOfFile,
};

#ifdef VOP_FAULT_SEAM
// The table the fault plan rewires.
extern system_calls sys;
// Reads the fault plan from the environment and routes the calls it names
// through itself; without a plan every call stays direct.
void start_fault_plan();
#else
inline constexpr const system_calls& sys = direct_calls;
inline void start_fault_plan() {}
#endif

}  // namespace vop::win32

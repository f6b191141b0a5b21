#include "tests/reliability/fault_table.h"

#include <cstdlib>

namespace vop_test {

const fault_table& posix_fault_table() {
  static const fault_table table{
      .errors_by_call =
          {
              {"open",
               {"EINTR", "EAGAIN", "EACCES", "EPERM", "EMFILE", "ENFILE", "ENOMEM", "ENOSPC", "EDQUOT", "EIO",
                "EOPNOTSUPP", "EROFS"}},
              {"openat",
               {"EINTR", "EAGAIN", "EACCES", "EPERM", "EMFILE", "ENFILE", "ENOMEM", "ENOSPC", "EDQUOT", "EIO",
                "EROFS"}},
              {"read", {"EINTR", "EAGAIN", "SHORT", "EIO"}},
              {"pread", {"EINTR", "EAGAIN", "SHORT", "EIO"}},
              {"write", {"EINTR", "EAGAIN", "SHORT", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EPIPE"}},
              {"writev", {"EINTR", "EAGAIN", "EIO", "ENOSPC", "EPIPE"}},
              {"pwrite", {"EINTR", "EAGAIN", "SHORT", "EIO", "ENOSPC", "EDQUOT", "EFBIG"}},
              {"lseek", {"EINVAL", "EOVERFLOW", "ESPIPE"}},
              {"fstat", {"EIO", "ENOMEM", "EOVERFLOW"}},
              {"stat", {"EIO", "ENOMEM", "EACCES", "EOVERFLOW"}},
              {"lstat", {"EIO", "ENOMEM", "EACCES"}},
              {"ftruncate", {"EINTR", "EIO", "EFBIG", "EPERM"}},
              {"fallocate", {"EINTR", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EOPNOTSUPP"}},
              {"posix_fallocate", {"EINTR", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINVAL", "EOPNOTSUPP"}},
              {"fchmod", {"EIO", "EPERM", "EROFS"}},
              {"fchown", {"EIO", "EPERM"}},
              {"linkat", {"EEXIST", "ENOENT", "EIO", "ENOSPC", "EDQUOT", "EPERM", "EMLINK"}},
              {"renameat", {"EIO", "ENOSPC", "EDQUOT", "EPERM", "EBUSY"}},
              {"renameat2", {"EEXIST", "EINVAL", "EIO", "ENOSPC", "EPERM", "EBUSY"}},
              {"unlinkat", {"EIO", "EBUSY", "EPERM"}},
              {"flock", {"EINTR", "ENOLCK"}},
              {"fcntl", {"EINVAL"}},
              {"close", {"EINTR", "EIO", "ENOSPC", "EDQUOT"}},
              {"dup", {"EMFILE"}},
              {"dup2", {"EMFILE", "EBUSY"}},
              {"poll", {"EINTR", "ENOMEM"}},
              {"readlink", {"EIO", "ENOMEM", "EACCES"}},
              {"realpath", {"EIO", "ENOMEM", "EACCES"}},
              {"faccessat", {"EACCES", "EIO", "ENOMEM"}},
              {"calloc", {"ENOMEM"}},
              {"malloc", {"ENOMEM"}},
              {"realloc", {"ENOMEM"}},
              {"mmap", {"ENOMEM"}},
              {"mremap", {"ENOMEM"}},
              {"munmap", {"EINVAL"}},
              {"madvise", {"EINVAL", "EAGAIN"}},
              {"mprotect", {"ENOMEM", "EACCES"}},
          },
      .ridden_out = {"EINTR", "EAGAIN", "SHORT"},
      .console_line_calls = {"writev"},
  };
  return table;
}

const fault_table& win32_fault_table() {
  static const fault_table table{
      .errors_by_call =
          {
              {"CreateFileA",
               {"ERROR_ACCESS_DENIED", "ERROR_SHARING_VIOLATION", "ERROR_TOO_MANY_OPEN_FILES",
                "ERROR_NOT_ENOUGH_MEMORY", "ERROR_DISK_FULL"}},
              {"ReadFile", {"SHORT", "ERROR_IO_DEVICE", "ERROR_LOCK_VIOLATION"}},
              {"WriteFile",
               {"SHORT", "ERROR_DISK_FULL", "ERROR_HANDLE_DISK_FULL", "ERROR_IO_DEVICE", "ERROR_LOCK_VIOLATION",
                "ERROR_NO_DATA"}},
              // Its ordinary answer where standard output is no console.
              {"WriteConsoleA", {"ERROR_INVALID_HANDLE"}},
              {"CloseHandle", {"ERROR_INVALID_HANDLE"}},
              {"SetFilePointerEx", {"ERROR_INVALID_PARAMETER", "ERROR_NEGATIVE_SEEK"}},
              {"GetFileSizeEx", {"ERROR_INVALID_FUNCTION", "ERROR_ACCESS_DENIED"}},
              {"GetFileType", {"ERROR_INVALID_HANDLE"}},
              {"SetEndOfFile", {"ERROR_DISK_FULL", "ERROR_ACCESS_DENIED", "ERROR_USER_MAPPED_FILE"}},
              {"GetFileInformationByHandle", {"ERROR_INVALID_FUNCTION", "ERROR_ACCESS_DENIED"}},
              {"GetFinalPathNameByHandleA", {"ERROR_NOT_ENOUGH_MEMORY", "ERROR_INVALID_PARAMETER"}},
              {"LockFileEx", {"ERROR_LOCK_VIOLATION", "ERROR_NOT_SUPPORTED"}},
              {"MoveFileExA",
               {"ERROR_ACCESS_DENIED", "ERROR_SHARING_VIOLATION", "ERROR_DISK_FULL", "ERROR_NOT_SAME_DEVICE",
                "ERROR_IO_DEVICE"}},
              {"DeleteFileA", {"ERROR_ACCESS_DENIED", "ERROR_SHARING_VIOLATION"}},
              {"SetFileAttributesA", {"ERROR_ACCESS_DENIED"}},
              {"FindFirstFileA", {"ERROR_ACCESS_DENIED", "ERROR_NOT_ENOUGH_MEMORY"}},
              {"HeapCreate", {"ERROR_NOT_ENOUGH_MEMORY"}},
              {"HeapAlloc", {"ERROR_NOT_ENOUGH_MEMORY"}},
              {"HeapReAlloc", {"ERROR_NOT_ENOUGH_MEMORY"}},
              {"VirtualAlloc", {"ERROR_NOT_ENOUGH_MEMORY", "ERROR_COMMITMENT_LIMIT"}},
              {"CreateFileMappingA", {"ERROR_NOT_ENOUGH_MEMORY", "ERROR_ACCESS_DENIED"}},
              {"MapViewOfFile", {"ERROR_NOT_ENOUGH_MEMORY"}},
          },
      .ridden_out = {"SHORT"},
      // A line goes to a console, or else to the file or pipe there.
      .console_line_calls = {"WriteConsoleA", "WriteFile"},
  };
  return table;
}

const fault_table* chosen_fault_table() {
  const char* name = std::getenv("VOP_FAULT_TABLE");
  if (name == nullptr || *name == '\0' || std::string(name) == "posix") return &posix_fault_table();
  if (std::string(name) == "win32") return &win32_fault_table();
  return nullptr;
}

}  // namespace vop_test

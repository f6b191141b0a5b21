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
              {"fchmod", {"EIO", "EPERM", "EROFS"}},
              {"fchown", {"EIO", "EPERM"}},
              {"linkat", {"EEXIST", "ENOENT", "EIO", "ENOSPC", "EDQUOT", "EPERM", "EMLINK"}},
              {"rename", {"EIO", "ENOSPC", "EDQUOT", "EPERM", "EBUSY"}},
              {"renameat2", {"EEXIST", "EINVAL", "EIO", "ENOSPC", "EPERM", "EBUSY"}},
              {"unlink", {"EIO", "EBUSY", "EPERM"}},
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
          },
      .ridden_out = {"EINTR", "EAGAIN", "SHORT"},
      .console_line_calls = {"writev"},
  };
  return table;
}

const fault_table* chosen_fault_table() {
  const char* name = std::getenv("VOP_FAULT_TABLE");
  if (name == nullptr || *name == '\0' || std::string(name) == "posix") return &posix_fault_table();
  return nullptr;
}

}  // namespace vop_test

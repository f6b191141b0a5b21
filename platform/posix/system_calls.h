// Every call of the POSIX backend that can fail goes through the table
// `sys`, so that the program built for the fault-injection tests can make any
// one of them fail (see fault_plan.cpp). In every other build the table is a
// constant of the system's own functions, and each call through it compiles
// to the direct call. Nothing outside platform/posix uses this header.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "posix_features.h"

namespace vop::posix {

// One entry per call, named after it; the fault plan and its log use these
// names too. The calls beyond plain POSIX are there only where the build
// found them (posix_features.h).
struct system_calls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* data, size_t count);
  ssize_t (*writev)(int fd, const iovec* pieces, int count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* entry);
  int (*stat)(const char* path, struct stat* entry);
  int (*lstat)(const char* path, struct stat* entry);
  int (*ftruncate)(int fd, off_t length);
#if VOP_HAVE_FALLOCATE
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
#endif
#if VOP_HAVE_POSIX_FALLOCATE
  int (*posix_fallocate)(int fd, off_t offset, off_t length);
#endif
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
#if VOP_HAVE_RENAMEAT2
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
#endif
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*flock)(int fd, int operation);
  int (*fcntl)(int fd, int command, int argument);
  int (*close)(int fd);
  int (*dup)(int fd);
  int (*dup2)(int fd, int to);
  int (*poll)(pollfd* entries, nfds_t count, int timeout);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  char* (*realpath)(const char* path, char* resolved);
  int (*faccessat)(int dir, const char* path, int mode, int flags);
  void* (*calloc)(size_t count, size_t size);
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
#if VOP_HAVE_MREMAP
  void* (*mremap)(void* address, size_t length, size_t new_length, int flags);
#endif
  int (*munmap)(void* address, size_t length);
  int (*madvise)(void* address, size_t length, int advice);
  int (*mprotect)(void* address, size_t length, int protection);
};

// The calls the system declares with a variable argument list, in the fixed
// form the table takes.
inline int open_with_mode(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
inline int openat_with_mode(int dir, const char* path, int flags, mode_t mode) {
  return ::openat(dir, path, flags, mode);
}
inline int fcntl_with_argument(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
#if VOP_HAVE_MREMAP
inline void* remap(void* address, size_t length, size_t new_length, int flags) {
  return ::mremap(address, length, new_length, flags);
}
#endif
#if VOP_HAVE_POSIX_FALLOCATE
// It answers with the error instead of setting errno; here it answers as
// every other call does.
inline int posix_fallocate_with_errno(int fd, off_t offset, off_t length) {
  const int error = ::posix_fallocate(fd, offset, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}
#endif

// One entry a line, as the table lists them.
// clang-format off
inline constexpr system_calls direct_calls{
    .open = open_with_mode,
    .openat = openat_with_mode,
    .read = ::read,
    .write = ::write,
    .writev = ::writev,
    .pread = ::pread,
    .pwrite = ::pwrite,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .stat = ::stat,
    .lstat = ::lstat,
    .ftruncate = ::ftruncate,
#if VOP_HAVE_FALLOCATE
    .fallocate = ::fallocate,
#endif
#if VOP_HAVE_POSIX_FALLOCATE
    .posix_fallocate = posix_fallocate_with_errno,
#endif
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .linkat = ::linkat,
    .renameat = ::renameat,
#if VOP_HAVE_RENAMEAT2
    .renameat2 = ::renameat2,
#endif
    .unlinkat = ::unlinkat,
    .flock = ::flock,
    .fcntl = fcntl_with_argument,
    .close = ::close,
    .dup = ::dup,
    .dup2 = ::dup2,
    .poll = ::poll,
    .readlink = ::readlink,
    .realpath = ::realpath,
    .faccessat = ::faccessat,
    .calloc = ::calloc,
    .malloc = ::malloc,
    .realloc = ::realloc,
    .mmap = ::mmap,
#if VOP_HAVE_MREMAP
    .mremap = remap,
#endif
    .munmap = ::munmap,
    .madvise = ::madvise,
    .mprotect = ::mprotect,
};
  // clang-format on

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

}  // namespace vop::posix

namespace vop {
// The backend's procedures outside vop::posix call through the table too.
using posix::sys;
}  // namespace vop

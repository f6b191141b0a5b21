# Which calls beyond plain POSIX the POSIX backend may use, found by trying
# them on this system's headers and written into posix_features.h, which only
# the backend's own files include. VOP_PORTABLE_POSIX takes none of them, so
# the plain POSIX route is built and tested on Linux as well.
include(CheckCXXSourceCompiles)

# Each check compiles a use of the call the way the backend makes it. A
# LINUX call is left out on the portable route; a POSIX one is looked for on
# both.
function(vop_check_posix_feature variable kind source)
  if(VOP_PORTABLE_POSIX AND kind STREQUAL "LINUX")
    set(${variable} 0 PARENT_SCOPE)
    return()
  endif()
  check_cxx_source_compiles("${source}" ${variable})
  if(${variable})
    set(${variable} 1 PARENT_SCOPE)
  else()
    set(${variable} 0 PARENT_SCOPE)
  endif()
endfunction()

# Linux: space allocated ahead without writing it.
vop_check_posix_feature(VOP_HAVE_FALLOCATE LINUX [=[
#include <fcntl.h>
int main() { return fallocate(0, 0, 0, 1); }
]=])

# Linux: a rename that refuses a taken name.
vop_check_posix_feature(VOP_HAVE_RENAMEAT2 LINUX [=[
#include <fcntl.h>
#include <stdio.h>
int main() { return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE); }
]=])

# Linux: a mapping that grows or moves without a copy.
vop_check_posix_feature(VOP_HAVE_MREMAP LINUX [=[
#include <sys/mman.h>
int main() { return mremap(nullptr, 1, 2, MREMAP_MAYMOVE) == MAP_FAILED; }
]=])

# Linux: an unnamed file in a directory, named later by a link through its
# entry under /proc/self/fd, and the program's own path there too.
vop_check_posix_feature(VOP_HAVE_PROC_FILES LINUX [=[
#include <fcntl.h>
#include <unistd.h>
#ifndef __linux__
#error "no /proc/self"
#endif
int main() { return open(".", O_TMPFILE | O_RDWR, 0600) + linkat(AT_FDCWD, "a", AT_FDCWD, "b", AT_SYMLINK_FOLLOW); }
]=])

# Linux: a directory opened only to name files relative to it, which needs
# no permission to list it.
vop_check_posix_feature(VOP_HAVE_O_PATH LINUX [=[
#include <fcntl.h>
int main() { return open(".", O_PATH | O_DIRECTORY); }
]=])

# Linux: a pipe that holds more than its first size.
vop_check_posix_feature(VOP_HAVE_PIPE_SIZE LINUX [=[
#include <fcntl.h>
int main() { return fcntl(0, F_SETPIPE_SZ, 1 << 20) + fcntl(0, F_GETPIPE_SZ); }
]=])

# Plain POSIX, though not on every system that is otherwise POSIX (macOS
# lacks it): space allocated ahead, which the C library may do by writing.
vop_check_posix_feature(VOP_HAVE_POSIX_FALLOCATE POSIX [=[
#include <fcntl.h>
int main() { return posix_fallocate(0, 0, 1); }
]=])

# Linux: the CPUs this process may run on, fewer than the system's when the
# run is pinned.
vop_check_posix_feature(VOP_HAVE_SCHED_GETAFFINITY LINUX [=[
#include <sched.h>
int main() { cpu_set_t set; return sched_getaffinity(0, sizeof set, &set) + CPU_COUNT(&set); }
]=])

configure_file(${CMAKE_CURRENT_LIST_DIR}/posix_features.h.in ${PROJECT_BINARY_DIR}/generated/posix/posix_features.h
               @ONLY)

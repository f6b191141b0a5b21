# Fails when the program built on plain POSIX calls (VOP_PORTABLE_POSIX)
# still uses one of the Linux-only ones, or names an entry under /proc, so
# the portable route cannot quietly take a Linux call again.
#   cmake -DPROGRAM=path/to/vop -DNM=path/to/nm -P check_portable_calls.cmake
cmake_minimum_required(VERSION 3.25)
set(linux_only_calls fallocate fallocate64 renameat2 mremap sched_getaffinity __sched_cpucount)

execute_process(COMMAND ${NM} -D --undefined-only ${PROGRAM} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not list what ${PROGRAM} imports")
endif()
string(REGEX MATCHALL "[A-Za-z_0-9]+@" names "${imports}")
foreach(name IN LISTS names)
  string(REPLACE "@" "" name "${name}")
  if(name IN_LIST linux_only_calls)
    message(FATAL_ERROR "${PROGRAM} calls ${name}, which the portable route does without")
  endif()
endforeach()

file(STRINGS ${PROGRAM} proc_entries REGEX "/proc/self")
if(proc_entries)
  message(FATAL_ERROR "${PROGRAM} names an entry under /proc: ${proc_entries}")
endif()
message(STATUS "${PROGRAM} uses no Linux-only call")

# The hardening Debian builds its packages with: stack protection of the
# functions that hold arrays, checked string and memory calls where the
# sizes are known, and relocations resolved at start-up and made read-only
# (the program is position independent already). The sanitizer and fuzz
# builds leave them out: the checked calls would hide the accesses the
# sanitizers watch. The optimised builds alone get the checked calls, which
# need the optimiser (without it the C library warns).
option(VOP_HARDENING "Build with Debian's hardening flags" ON)
if(VOP_HARDENING
   AND NOT WIN32
   AND NOT MSVC
   AND NOT VOP_SANITIZE
   AND NOT VOP_FUZZ)
  set(vop_hardened ON)
  add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# vop_without_checked_calls([<target>]): builds the target, or without one
# every target of the calling folder, without the checked calls: where they
# would cost the time of the data passes (the checked copy is a call where
# the plain one is inlined into the loop), and in the test programs, which
# need no hardening and whose system calls may ignore results the checked
# declarations insist on.
function(vop_without_checked_calls)
  if(vop_hardened)
    # SHELL: keeps the option, which would otherwise go as a repeat of the
    # -U before the -D.
    set(option "$<$<NOT:$<CONFIG:Debug>>:SHELL:-U_FORTIFY_SOURCE>")
    if(ARGC GREATER 0)
      target_compile_options(${ARGV0} PRIVATE "${option}")
    else()
      set_property(DIRECTORY APPEND PROPERTY COMPILE_OPTIONS "${option}")
    endif()
  endif()
endfunction()

# Paths in the released objects are given relative to the source folder, so
# that the same sources give the same program wherever they are built.
if(NOT MSVC)
  add_compile_options("$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
endif()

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
  add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
# Paths in the released objects are given relative to the source folder, so
# that the same sources give the same program wherever they are built.
if(NOT MSVC)
  add_compile_options("$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
endif()

# The packages: a .deb of the POSIX build and a .zip of the Windows build,
# made by cpack in a build folder of the release or windows preset. The
# files that only a package carries (the compressed manual page, copyright,
# changelog and lintian overrides for Debian; the manual as text, a readme,
# and the README and examples as Windows text for Windows) are added when the
# package is made, by cmake/package_extras.cmake.
set(CPACK_PACKAGE_NAME vop)
set(CPACK_PACKAGE_VENDOR "${VOP_MAKER}")
set(CPACK_PACKAGE_CONTACT "${VOP_MAKER} <${VOP_MAKER_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact and fast find and replace of byte strings")
# Debian shows the lines as they are written here.
string(
  JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vop finds every occurrence of one byte string in a file or in standard"
  "input and writes the data out again with each occurrence replaced by a"
  "second byte string, or removed. It works on bytes, leftmost first and"
  "without overlaps; it can ignore case, take the strings as lists of byte"
  "values, work on a window of the input, and report the positions and the"
  "number of the occurrences. An existing outfile is replaced only when asked"
  "to, through a temporary file, so a failed run never leaves it half-written.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_extras.cmake)

# Where that script finds the package's own files, configured in doc/, and
# the sources.
set(CPACK_VOP_DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/doc)
set(CPACK_VOP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# Every file in a package gets the time of the release, so that the same
# sources give the same package.
include(${PROJECT_SOURCE_DIR}/cmake/release_date.cmake)
unix_time_of_date(${VOP_RELEASE_DATE} CPACK_VOP_SOURCE_DATE_EPOCH)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vop-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends comes from the shared libraries the binary really loads, however
  # it is linked.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build is packaged for the processor it was built for, not the
  # machine that packs it.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VOP_TARGET_ROOT}/lib)
  endif()
  # The program serves packages of every architecture alike (it is not a
  # library). cpack has no setting for the field and writes the fields in
  # the order of their names, so it rides on the line of the one before it.
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}\nMulti-Arch: foreign")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
endif()
set(CPACK_SOURCE_GENERATOR "")

include(CPack)

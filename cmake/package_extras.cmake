# Run by cpack once the project is installed into the package's staging
# folder: adds the files only a package carries, which doc/CMakeLists.txt
# configured into the build folder.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(built "${CPACK_VOP_DOC_BUILD_DIR}")
set(sources "${CPACK_VOP_SOURCE_DIR}")
# cpack reads the time for the files of the archive from the environment
# after this script.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VOP_SOURCE_DATE_EPOCH}")
endif()

# Files and folders added here get the usual modes whatever the umask.
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# gzip -9n: the strongest compression, and no name or time stamp in the
# header, so the same input gives the same package.
function(gzip_into source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  file(CHMOD "${target}" PERMISSIONS ${file_mode})
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian wants the manual page compressed and a copyright file and a
  # changelog in the package's documentation folder.
  set(manual "${staged}/share/man/man1/vop.1")
  gzip_into("${manual}" "${manual}.gz")
  file(REMOVE "${manual}")
  set(docs "${staged}/share/doc/vop")
  file(MAKE_DIRECTORY "${docs}")
  file(CHMOD "${staged}/share/doc" "${docs}" PERMISSIONS ${folder_mode})
  file(COPY "${built}/copyright" DESTINATION "${docs}" FILE_PERMISSIONS ${file_mode})
  gzip_into("${built}/changelog" "${docs}/changelog.gz")
  set(overrides "${staged}/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(CHMOD "${staged}/share/lintian" "${overrides}" PERMISSIONS ${folder_mode})
  file(COPY_FILE "${sources}/doc/lintian-overrides" "${overrides}/vop")
  file(CHMOD "${overrides}/vop" PERMISSIONS ${file_mode})
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The manual as plain text with CR LF line ends, for Windows readers.
  find_program(groff groff)
  if(NOT groff)
    message(FATAL_ERROR "groff is needed to render the manual for the Windows package")
  endif()
  # -P-cbou: no escape sequences, no overstriking for bold or underline.
  execute_process(
    COMMAND "${groff}" -man -Tascii -P-cbou "${built}/vop.1"
    OUTPUT_VARIABLE manual
    RESULT_VARIABLE failed)
  if(failed OR manual STREQUAL "")
    message(FATAL_ERROR "groff could not render ${built}/vop.1")
  endif()
  string(REPLACE "\n" "\r\n" manual "${manual}")
  file(WRITE "${staged}/vop.txt" "${manual}")
  file(CHMOD "${staged}/vop.txt" PERMISSIONS ${file_mode})
  file(COPY "${built}/README.txt" DESTINATION "${staged}" FILE_PERMISSIONS ${file_mode})
  # The README and the examples of the .deb, as Windows text.
  file(GLOB examples RELATIVE "${sources}" "${sources}/README.md" "${sources}/examples/*")
  foreach(text ${examples})
    file(READ "${sources}/${text}" content)
    string(REGEX REPLACE "\r?\n" "\r\n" content "${content}")
    file(WRITE "${staged}/${text}" "${content}")
    file(CHMOD "${staged}/${text}" PERMISSIONS ${file_mode})
  endforeach()
endif()

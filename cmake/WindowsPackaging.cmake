# The Windows program's distribution files, made by `cmake --build BUILD --target windows_dist` in
# a MinGW-w64 build folder:
#
#   dist/sumvera.exe                        the program, stripped
#   dist/Sumvera-VERSION-setup.exe          the installer (NSIS, app/windows/installer.nsi)
#   dist/gpgv.exe                           GnuPG's signature verifier, which the program runs
#   dist/Sumvera-VERSION-win64.zip          sumvera.exe, LICENSE.txt, README-Windows.txt,
#                                           gpgv.exe with GnuPG.txt, GnuPG-COPYING.txt,
#                                           GnuPG-COPYING.LGPL21.txt and GnuPG-SOURCE.txt, and
#                                           keyrings/: the publishers' keyrings that the program
#                                           reads after the user's, with their index and texts
#
# The installer and the zip hold the same files, put together in windows-package/. The texts get
# CR LF line ends, as Windows editors expect. makensis comes from Debian's nsis package; the zip is
# written by CMake itself. gpgv.exe and GnuPG's texts come from SUMVERA_GPGV_DIR, the output folder
# of scripts/build-gpgv-windows.sh (scripts/build-windows.sh builds it there first); the keyrings
# from SUMVERA_KEYRINGS_DIR, the output folder of scripts/fetch-keyrings-windows.sh.
include_guard(GLOBAL)

if(NOT TARGET sumvera)
  message(FATAL_ERROR "WindowsPackaging.cmake needs the program's target `sumvera`: include it after the target is defined")
endif()

get_filename_component(sumvera_package_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(sumvera_windows_dir ${sumvera_package_source_root}/app/windows)
set(sumvera_dist_dir ${CMAKE_BINARY_DIR}/dist)
set(sumvera_stage_dir ${CMAKE_BINARY_DIR}/windows-package)
set(sumvera_setup ${sumvera_dist_dir}/Sumvera-${PROJECT_VERSION}-setup.exe)
set(sumvera_zip ${sumvera_dist_dir}/Sumvera-${PROJECT_VERSION}-win64.zip)

find_program(SUMVERA_MAKENSIS makensis DOC "NSIS compiler for the Windows installer")
mark_as_advanced(SUMVERA_MAKENSIS)
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip for the Windows program: set CMAKE_STRIP (x86_64-w64-mingw32-strip)")
endif()

# The texts, with CR LF line ends whatever the checkout has (configured again when they change).
configure_file(${sumvera_package_source_root}/LICENSE ${sumvera_stage_dir}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${sumvera_windows_dir}/README-Windows.txt ${sumvera_stage_dir}/README-Windows.txt
               @ONLY NEWLINE_STYLE CRLF)
set(sumvera_stage_files ${sumvera_stage_dir}/sumvera.exe ${sumvera_stage_dir}/LICENSE.txt
    ${sumvera_stage_dir}/README-Windows.txt)

# GnuPG's verifier goes beside the program, as a separate program under its own licence, with
# that licence, the word of where its source is, and a short text that says so.
set(SUMVERA_GPGV_DIR "" CACHE PATH
    "Folder with gpgv.exe, COPYING, COPYING.LGPL21 and SOURCE.txt (scripts/build-gpgv-windows.sh)")
set(sumvera_gpgv_inputs gpgv.exe COPYING COPYING.LGPL21 SOURCE.txt)
set(sumvera_gpgv_missing)
foreach(name IN LISTS sumvera_gpgv_inputs)
  if(NOT SUMVERA_GPGV_DIR OR NOT EXISTS ${SUMVERA_GPGV_DIR}/${name})
    list(APPEND sumvera_gpgv_missing ${name})
  endif()
endforeach()
if(sumvera_gpgv_missing)
  # The program builds and its tests run without it; its distribution is not made.
  message(WARNING "SUMVERA_GPGV_DIR (${SUMVERA_GPGV_DIR}) lacks ${sumvera_gpgv_missing}: "
          "windows_dist fails until scripts/build-gpgv-windows.sh DIR has built them and the "
          "tree is configured with -DSUMVERA_GPGV_DIR=DIR (scripts/build-windows.sh does both)")
  add_custom_command(
    OUTPUT ${sumvera_stage_dir}/gpgv.exe ${sumvera_dist_dir}/gpgv.exe
           ${sumvera_stage_dir}/GnuPG-COPYING.txt ${sumvera_stage_dir}/GnuPG-COPYING.LGPL21.txt
           ${sumvera_stage_dir}/GnuPG-SOURCE.txt
    COMMAND ${CMAKE_COMMAND} -E echo
            "No gpgv.exe: run scripts/build-gpgv-windows.sh DIR, configure with -DSUMVERA_GPGV_DIR=DIR"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
else()
  configure_file(${SUMVERA_GPGV_DIR}/COPYING ${sumvera_stage_dir}/GnuPG-COPYING.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${SUMVERA_GPGV_DIR}/COPYING.LGPL21 ${sumvera_stage_dir}/GnuPG-COPYING.LGPL21.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${SUMVERA_GPGV_DIR}/SOURCE.txt ${sumvera_stage_dir}/GnuPG-SOURCE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  add_custom_command(
    OUTPUT ${sumvera_stage_dir}/gpgv.exe ${sumvera_dist_dir}/gpgv.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sumvera_dist_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${SUMVERA_GPGV_DIR}/gpgv.exe ${sumvera_stage_dir}/gpgv.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${SUMVERA_GPGV_DIR}/gpgv.exe ${sumvera_dist_dir}/gpgv.exe
    DEPENDS ${SUMVERA_GPGV_DIR}/gpgv.exe
    COMMENT "Copying GnuPG's gpgv.exe"
    VERBATIM)
endif()
configure_file(${sumvera_windows_dir}/GnuPG.txt ${sumvera_stage_dir}/GnuPG.txt
               @ONLY NEWLINE_STYLE CRLF)
set(sumvera_gpgv_files gpgv.exe GnuPG.txt GnuPG-COPYING.txt GnuPG-COPYING.LGPL21.txt
    GnuPG-SOURCE.txt)
foreach(name IN LISTS sumvera_gpgv_files)
  list(APPEND sumvera_stage_files ${sumvera_stage_dir}/${name})
endforeach()

# The publishers' keyrings, in a folder of their own beside the program: as Debian's packages
# install them, with the index that the program reads and the text that names each package, its
# version and its licence. The installer names each file, to install it and to remove it again
# (keyrings.nsh, made here from the folder's listing).
set(SUMVERA_KEYRINGS_DIR "" CACHE PATH
    "Folder with the shipped keyrings and keyrings.tsv (scripts/fetch-keyrings-windows.sh)")
set(sumvera_keyrings_stage ${sumvera_stage_dir}/keyrings)
set(sumvera_keyrings_nsh ${sumvera_stage_dir}/keyrings.nsh)
if(SUMVERA_KEYRINGS_DIR AND EXISTS ${SUMVERA_KEYRINGS_DIR}/keyrings.tsv)
  file(GLOB sumvera_keyring_names RELATIVE ${SUMVERA_KEYRINGS_DIR} CONFIGURE_DEPENDS
       ${SUMVERA_KEYRINGS_DIR}/*)
  list(SORT sumvera_keyring_names)
  set(sumvera_keyring_sources)
  set(sumvera_keyrings_install "!macro SUMVERA_KEYRINGS_INSTALL\n  SetOutPath \"$INSTDIR\\keyrings\"\n")
  set(sumvera_keyrings_remove "!macro SUMVERA_KEYRINGS_REMOVE\n")
  foreach(name IN LISTS sumvera_keyring_names)
    list(APPEND sumvera_keyring_sources ${SUMVERA_KEYRINGS_DIR}/${name})
    string(APPEND sumvera_keyrings_install "  File \"\${SOURCE_DIR}/keyrings/${name}\"\n")
    string(APPEND sumvera_keyrings_remove "  Delete \"$INSTDIR\\keyrings\\${name}\"\n")
  endforeach()
  string(APPEND sumvera_keyrings_install "  SetOutPath \"$INSTDIR\"\n!macroend\n")
  string(APPEND sumvera_keyrings_remove "  RMDir \"$INSTDIR\\keyrings\"\n!macroend\n")
  file(WRITE ${CMAKE_BINARY_DIR}/keyrings.nsh.new "${sumvera_keyrings_install}${sumvera_keyrings_remove}")
  configure_file(${CMAKE_BINARY_DIR}/keyrings.nsh.new ${sumvera_keyrings_nsh} COPYONLY)
  add_custom_command(
    OUTPUT ${sumvera_keyrings_stage}/keyrings.tsv
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${sumvera_keyrings_stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${SUMVERA_KEYRINGS_DIR} ${sumvera_keyrings_stage}
    DEPENDS ${sumvera_keyring_sources}
    COMMENT "Copying the shipped keyrings"
    VERBATIM)
else()
  message(WARNING "SUMVERA_KEYRINGS_DIR (${SUMVERA_KEYRINGS_DIR}) has no keyrings.tsv: "
          "windows_dist fails until scripts/fetch-keyrings-windows.sh DIR has fetched them and "
          "the tree is configured with -DSUMVERA_KEYRINGS_DIR=DIR (scripts/build-windows.sh does both)")
  add_custom_command(
    OUTPUT ${sumvera_keyrings_stage}/keyrings.tsv ${sumvera_keyrings_nsh}
    COMMAND ${CMAKE_COMMAND} -E echo
            "No keyrings: run scripts/fetch-keyrings-windows.sh DIR, configure with -DSUMVERA_KEYRINGS_DIR=DIR"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
list(APPEND sumvera_stage_files ${sumvera_keyrings_stage}/keyrings.tsv ${sumvera_keyrings_nsh})

# The program without its symbols, which are most of a MinGW-w64 program's size; the build folder
# keeps the full one for debugging.
add_custom_command(
  OUTPUT ${sumvera_stage_dir}/sumvera.exe ${sumvera_dist_dir}/sumvera.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sumvera_dist_dir}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${sumvera_stage_dir}/sumvera.exe $<TARGET_FILE:sumvera>
  COMMAND ${CMAKE_COMMAND} -E copy ${sumvera_stage_dir}/sumvera.exe ${sumvera_dist_dir}/sumvera.exe
  DEPENDS sumvera
  COMMENT "Stripping sumvera.exe"
  VERBATIM)

if(SUMVERA_MAKENSIS)
  set(sumvera_makensis_command
      ${SUMVERA_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DSOURCE_DIR=${sumvera_stage_dir}
      -DOUTFILE=${sumvera_setup} ${sumvera_windows_dir}/installer.nsi)
else()
  set(sumvera_makensis_command
      ${CMAKE_COMMAND} -E echo "makensis is missing: install Debian's nsis package" COMMAND
      ${CMAKE_COMMAND} -E false)
endif()
add_custom_command(
  OUTPUT ${sumvera_setup}
  COMMAND ${sumvera_makensis_command}
  DEPENDS ${sumvera_stage_files} ${sumvera_windows_dir}/installer.nsi
          ${sumvera_windows_dir}/sumvera.ico
  COMMENT "Building the installer Sumvera-${PROJECT_VERSION}-setup.exe"
  VERBATIM)

# The files at the top of the archive: Explorer's "Extract all" makes the folder.
add_custom_command(
  OUTPUT ${sumvera_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${sumvera_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${sumvera_zip} --format=zip
          sumvera.exe LICENSE.txt README-Windows.txt ${sumvera_gpgv_files} keyrings
  WORKING_DIRECTORY ${sumvera_stage_dir}
  DEPENDS ${sumvera_stage_files}
  COMMENT "Building Sumvera-${PROJECT_VERSION}-win64.zip"
  VERBATIM)

add_custom_target(windows_dist
  DEPENDS ${sumvera_dist_dir}/sumvera.exe ${sumvera_dist_dir}/gpgv.exe ${sumvera_setup}
          ${sumvera_zip})

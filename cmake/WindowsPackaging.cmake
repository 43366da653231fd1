# The Windows program's distribution files, made by `cmake --build BUILD --target windows_dist` in
# a MinGW-w64 build folder:
#
#   dist/sumvera.exe                        the program, stripped
#   dist/Sumvera-VERSION-setup.exe          the installer (NSIS, app/windows/installer.nsi)
#   dist/Sumvera-VERSION-win64.zip          sumvera.exe, LICENSE.txt and README-Windows.txt
#
# The installer and the zip hold the same three files, put together in windows-package/. The
# texts get CR LF line ends, as Windows editors expect. makensis comes from Debian's nsis package;
# the zip is written by CMake itself.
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

# The three files at the top of the archive: Explorer's "Extract all" makes the folder.
add_custom_command(
  OUTPUT ${sumvera_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${sumvera_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${sumvera_zip} --format=zip
          sumvera.exe LICENSE.txt README-Windows.txt
  WORKING_DIRECTORY ${sumvera_stage_dir}
  DEPENDS ${sumvera_stage_files}
  COMMENT "Building Sumvera-${PROJECT_VERSION}-win64.zip"
  VERBATIM)

add_custom_target(windows_dist
  DEPENDS ${sumvera_dist_dir}/sumvera.exe ${sumvera_setup} ${sumvera_zip})

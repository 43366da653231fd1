# The Windows program's resources: its icon MAINICON, its application manifest and its version
# information, from app/windows/sumvera.rc.in, configured with the project's version.
#
#   include(cmake/WindowsResources.cmake)      in the top-level CMakeLists.txt, when WIN32
#   sumvera_add_windows_resources(sumvera)     adds the compiled resources to the program
#
# The resource compiler is windres, named by the toolchain file (CMAKE_RC_COMPILER). The include
# enables the RC language, which CMake wants done at the top of the tree, not inside a function.
#
# The program is linked as a GUI program (WIN32_EXECUTABLE, -mwindows): without it a console
# window opens beside the form.
include_guard(GLOBAL)

enable_language(RC)

# The source tree is found from this file, so that the module works from any project that includes it.
get_filename_component(SUMVERA_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(SUMVERA_WINDOWS_RESOURCE_DIR ${SUMVERA_SOURCE_ROOT}/app/windows)

# The first line of LICENSE that starts with "Copyright", as LegalCopyright. LICENSE is watched, so
# a change to it configures the resources again.
function(sumvera_read_copyright out_var)
  set(license ${SUMVERA_SOURCE_ROOT}/LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(STRINGS ${license} copyright REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT copyright)
    message(FATAL_ERROR "LICENSE holds no line that starts with \"Copyright \"")
  endif()
  # Text inside an .rc string: a quote is written twice, a backslash escapes.
  string(REPLACE "\\" "\\\\" copyright "${copyright}")
  string(REPLACE "\"" "\"\"" copyright "${copyright}")
  set(${out_var} "${copyright}" PARENT_SCOPE)
endfunction()

# Configures the resources into the current binary folder and adds them to TARGET.
function(sumvera_add_windows_resources target)
  # FILEVERSION and PRODUCTVERSION take four numbers; the project's version has three.
  set(parts "${PROJECT_VERSION_MAJOR}" "${PROJECT_VERSION_MINOR}" "${PROJECT_VERSION_PATCH}"
            "${PROJECT_VERSION_TWEAK}")
  set(numbers "")
  foreach(index RANGE 3)
    list(GET parts ${index} part)
    if(part STREQUAL "")
      set(part 0)
    endif()
    list(APPEND numbers ${part})
  endforeach()
  string(REPLACE ";" "," SUMVERA_RC_VERSION_COMMAS "${numbers}")
  set(SUMVERA_RC_VERSION ${PROJECT_VERSION})
  sumvera_read_copyright(SUMVERA_RC_COPYRIGHT)

  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${SUMVERA_WINDOWS_RESOURCE_DIR}/sumvera.rc.in ${rc_file} @ONLY)
  # windres reads the icon and the manifest itself; CMake does not know, so it is told.
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS
    "${SUMVERA_WINDOWS_RESOURCE_DIR}/sumvera.ico;${SUMVERA_WINDOWS_RESOURCE_DIR}/sumvera.manifest")
  target_sources(${target} PRIVATE ${rc_file})
endfunction()

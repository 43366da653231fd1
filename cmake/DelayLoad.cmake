# System libraries of the Windows program loaded at their first call instead of before main.
#
# Every DLL that a program imports is loaded, with everything it imports, before main runs. Under
# Wine, USER32 alone (with GDI32 and the window system behind it) keeps main waiting 55-65 ms; with
# the others it is about 70 ms of a start of 0.13 s. The program begins hashing the file named on
# its command line in main, before any window exists, and needs none of those libraries for that.
# So they are linked through delay-load import libraries: the first call of one of their functions
# loads the DLL (MinGW-w64's __delayLoadHelper2), and the program imports KERNEL32 and msvcrt alone.
#
#   sumvera_delay_loaded(<variable> <library>...)
#
# sets <variable> to the delay-load import libraries for the named system libraries (user32,
# gdi32, ...). Each is made once per build tree by dlltool, from a definition file that lists the
# functions of the toolchain's own import library (lib<library>.a).

function(sumvera_delay_loaded variable)
  set(folder ${CMAKE_BINARY_DIR}/delay-load)
  file(MAKE_DIRECTORY ${folder})
  set(libraries)
  foreach(library IN LISTS ARGN)
    set(delay_library ${folder}/lib${library}_delay.a)
    if(NOT EXISTS ${delay_library})
      find_library(import_library_${library} NAMES ${library} REQUIRED NO_CACHE)
      execute_process(
        COMMAND ${CMAKE_NM} -g --defined-only ${import_library_${library}}
        OUTPUT_VARIABLE symbols
        COMMAND_ERROR_IS_FATAL ANY)
      # The import library defines __imp_<function> for every function of the DLL.
      string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
      list(REMOVE_DUPLICATES imports)
      list(TRANSFORM imports REPLACE "^__imp_" "  ")
      list(JOIN imports "\n" exports)
      # The DLL's own name, as the import library records it (USER32.dll, bcrypt.dll, ...).
      execute_process(
        COMMAND ${CMAKE_DLLTOOL} --identify ${import_library_${library}}
        OUTPUT_VARIABLE dll_name
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
      file(WRITE ${folder}/${library}.def "LIBRARY ${dll_name}\nEXPORTS\n${exports}\n")
      execute_process(
        COMMAND ${CMAKE_DLLTOOL} --input-def ${folder}/${library}.def --dllname ${dll_name}
                --output-delaylib ${delay_library}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND libraries ${delay_library})
  endforeach()
  set(${variable} ${libraries} PARENT_SCOPE)
endfunction()

# One target carries the compile policy of every Sumvera target.
add_library(sumvera_policy INTERFACE)
target_compile_features(sumvera_policy INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(sumvera_policy INTERFACE
  -Wall -Wextra -pedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(sumvera_policy INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)
# Windows 10 and later; the wide-character (W) functions only, and windows.h without its rarely
# used parts and without its min/max macros: alike for every part that calls Windows.
if(WIN32)
  target_compile_definitions(sumvera_policy INTERFACE
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
if(SUMVERA_WERROR)
  target_compile_options(sumvera_policy INTERFACE -Werror)
endif()
if(SUMVERA_SANITIZE)
  target_compile_options(sumvera_policy INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(sumvera_policy INTERFACE -fsanitize=address,undefined)
endif()

# Checked string and memory functions where the compiler can tell the sizes, as in Debian's own
# packages; in optimised release builds only (the checks need optimisation, and the sanitizer
# builds have checks of their own).
target_compile_definitions(sumvera_policy INTERFACE $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
if(WIN32)
  # MinGW-w64's C library has no checked functions of its own: GCC's libssp provides them.
  target_link_libraries(sumvera_policy INTERFACE $<$<CONFIG:Release>:ssp>)
endif()

# The tests' own policy on top: GCC 12 at -O3 (Release) takes `"text" + std::string` for an
# overlapping copy (GCC bug 105329) and warns in the library's own code; the tests build strings
# that way throughout.
add_library(sumvera_test_policy INTERFACE)
target_link_libraries(sumvera_test_policy INTERFACE sumvera_policy)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(sumvera_test_policy INTERFACE -Wno-restrict)
endif()

# Relocations resolved and made read-only before the program starts, as in Debian's own packages.
# ELF only: a Windows image (PE) has no such flags.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
  target_link_options(sumvera_policy INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

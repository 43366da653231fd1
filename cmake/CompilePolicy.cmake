# One target carries the compile policy of every Sumvera target.
add_library(sumvera_policy INTERFACE)
target_compile_features(sumvera_policy INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(sumvera_policy INTERFACE
  -Wall -Wextra -pedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(sumvera_policy INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)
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

# Relocations resolved and made read-only before the program starts, as in Debian's own packages.
# ELF only: a Windows image (PE) has no such flags.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
  target_link_options(sumvera_policy INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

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

# Hardening, as Debian builds its own packages: libc's checked variants of the string and memory
# functions where the compiler knows the buffer's size (they need optimisation; builds under the
# sanitizers leave them out, as the checked variants would bypass the sanitizers' own checks of
# those calls), and relocations resolved and made read-only before the program starts.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  if(NOT SUMVERA_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_compile_definitions(sumvera_policy INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(sumvera_policy INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# Shared compile settings of the project's own targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The MIDI songs are rendered by FluidSynth with a General MIDI sound font.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# The desktop's secret store for remembered passwords; without it none is remembered.
pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)
# The MPEG-1 intro movie; without these libraries the .mpg is skipped with a log line.
pkg_check_modules(FFMPEG IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
if(VELMOR_SDL)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()

set(VELMOR_WARNINGS -Wall -Wextra)
if(VELMOR_WERROR)
  list(APPEND VELMOR_WARNINGS -Werror)
endif()

if(VELMOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMOR_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# velmor_target_defaults(target): warnings and include roots for the project's code.
function(velmor_target_defaults target)
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
endfunction()

# velmor_glob(var dir...): the .cpp files directly in each folder, found again on every build.
function(velmor_glob var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

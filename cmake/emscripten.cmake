# Settings for building the core as WebAssembly with emscripten, read before
# any target is made (emcmake cmake -S . -B build-web).

# The page's program throws and catches nothing: ESC ends it by leaving
# its tasks (core/task.hpp), not by an exception. Without exceptions the
# WebAssembly is a tenth smaller and the page's script a ninth, and each call
# is a call, where emscripten's exceptions, made of JavaScript, took some
# calls out through a JavaScript trampoline and back. The tests built here
# (the model under WebAssembly) end their scripted runs by ProgramEnded, as
# the native ones do, and take exceptions for themselves
# (slingshot_wasm_exceptions).
add_compile_options(-fno-exceptions)
add_link_options(-fno-exceptions)
# Emscripten's libc++ has the coroutine types only in std::experimental,
# the Coroutines TS's names (core/task.hpp), which its clang takes with a
# warning that it will not in a later release.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# A target of the WebAssembly tests that throws or catches ProgramEnded:
# emscripten's exceptions.
function(slingshot_wasm_exceptions target)
  target_compile_options(${target} PRIVATE -fexceptions)
  target_link_options(${target} PRIVATE -fexceptions)
endfunction()

# Compiled at -O1 and linked at -Oz (binaryen's passes for size): the
# page's WebAssembly is smaller than at -O3, and the page only some 0.9 KB
# larger than with -Oz for both. -Oz left each small template of the
# standard library (an element's construction, an iterator's step) a
# function of its own, and the browser compiles each function at its first
# call: the first question took some 260 of those compiles and millions of
# calls, where -O1 inlines them and makes 90. The model's figures are the
# same at any level (it is built with -ffp-contract=off), and the model
# tests run on the same code. Last on the command line, so it wins over the
# build type's own level.
#
# With bulk memory (every browser with DecompressionStream has it), memcpy,
# memmove and memset are single instructions the browser runs at its own
# speed, where emscripten's own loops ran unoptimised at first: the
# scaler's row copies of the first whole picture took a third of the
# program's time to its first question.
add_compile_options(-O1 -mbulk-memory)
add_link_options(-Oz -mbulk-memory)

# Debian's emcc runs the machine's node for its JavaScript optimiser, which
# then looks for the acorn parser where Debian keeps node modules.
if(EXISTS /usr/share/nodejs/acorn)
  set(node_path /usr/share/nodejs)
  if(DEFINED ENV{NODE_PATH})
    string(APPEND node_path ":$ENV{NODE_PATH}")
  endif()
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
endif()

# The font generator runs at build time, so it is built for the build
# machine with its own compiler, not for WebAssembly; here, while
# configuring, and again whenever its source changes.
find_program(SLINGSHOT_BUILD_MACHINE_CXX NAMES c++ g++ clang++ REQUIRED
             DOC "C++ compiler of the build machine, for the font generator")
set(make_font_source "${CMAKE_CURRENT_SOURCE_DIR}/tools/make_font.cpp")
set(native_make_font "${CMAKE_CURRENT_BINARY_DIR}/build-machine/make_font")
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/build-machine")
execute_process(
  COMMAND "${SLINGSHOT_BUILD_MACHINE_CXX}" -std=c++20 -O2 -o "${native_make_font}" "${make_font_source}"
  RESULT_VARIABLE make_font_built)
if(NOT make_font_built EQUAL 0)
  message(FATAL_ERROR "Could not build the font generator with ${SLINGSHOT_BUILD_MACHINE_CXX}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${make_font_source}")
add_executable(make_font IMPORTED)
set_target_properties(make_font PROPERTIES IMPORTED_LOCATION "${native_make_font}")

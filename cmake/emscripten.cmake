# Settings for building the core as WebAssembly with emscripten, read before
# any target is made (emcmake cmake -S . -B build-web).

# The program ends by throwing ProgramEnded up to its entry, and the page
# starts it again, so exceptions must be caught: emscripten's JavaScript-
# based exceptions, which work together with Asyncify.
#
# Only the functions named here catch it or clean up as it passes: those
# that catch it (the page's main, the tests' HeadlessProgram::run) and those
# between ESC's throw and main. A call that could throw from one of these
# goes out through a JavaScript trampoline (invoke_*) and back; every other
# function calls directly. With every function catching, the WebAssembly
# was a fifth larger, and a fast frame made dozens of those round trips. A
# function missing here that is on the way from a throw to its
# catch would leave its locals undestroyed; one that catches must be here.
# The names are as the compiler writes them (llvm-nm on the objects).
set(catching
  main
  _ZN9slingshot7testing15HeadlessProgram3runEv
  # app/main_cycle.cpp, app/dialog.cpp, app/frame_control.cpp
  _ZN9slingshot10main_cycleERNS_7ConsoleEPNS_13CycleProgressE
  _ZN9slingshot13option_dialogERNS_7ConsoleEPNS_13CycleProgressE
  _ZN9slingshot3runERNS_7ConsoleERNS_12FrameControlERKNS_10RunOptionsERNS_13CycleProgressE
  _ZN9slingshot13frame_controlERNS_7ConsoleERNS_12FrameControlERKNS_10RunOptionsEPNS_13CycleProgressE
  _ZN9slingshot12wait_for_keyERNS_7ConsoleE
  _ZN9slingshot16wait_for_new_keyERNS_7ConsoleE
  _ZN9slingshot19discard_typed_aheadERNS_7ConsoleE
  # core/console.cpp
  _ZN9slingshot7Console10input_lineENSt3__217basic_string_viewIcNS1_11char_traitsIcEEEE
  _ZN9slingshot7Console8next_keyEv
  _ZN9slingshot7Console12next_new_keyEv
  _ZN9slingshot7Console8poll_keyEv)
list(JOIN catching "," catching)
add_compile_options(-fexceptions "SHELL:-s EXCEPTION_CATCHING_ALLOWED=[${catching}]")
add_link_options(-fexceptions "SHELL:-s EXCEPTION_CATCHING_ALLOWED=[${catching}]")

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

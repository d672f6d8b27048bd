# Settings every target shares, and the helpers the subsystem folders use.
add_library(corvane_common INTERFACE)
target_compile_features(corvane_common INTERFACE cxx_std_20)
target_compile_options(corvane_common INTERFACE -Wall -Wextra -Wpedantic)
# The checked build (scripts/test turns it on): a warning fails the build, so none piles up unread.
option(CORVANE_WERROR "Treat compiler warnings as errors" OFF)
if(CORVANE_WERROR)
  target_compile_options(corvane_common INTERFACE -Werror)
endif()
target_compile_definitions(corvane_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_MESSAGELOGCONTEXT
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# The second build of scripts/test: every target with AddressSanitizer and UndefinedBehaviorSanitizer,
# so a memory error in any test that needs no display fails the run.
option(CORVANE_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(CORVANE_SANITIZE)
  # Line tables are enough for the reports' stack traces and keep the build folder small. At -Og the
  # instrumented code compiles in about a third of the time -O2 takes (the optimiser is what the
  # checks slow down), and the reports keep every frame; the tests run in seconds either way.
  target_compile_options(corvane_common INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -g1 -Og)
  target_link_options(corvane_common INTERFACE -fsanitize=address,undefined)
endif()

# Generated headers live in the build tree.
set(CORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${CORVANE_GENERATED_DIR}")
set(CORVANE_FONTS_DIR "${CMAKE_SOURCE_DIR}/.deps/fonts")
# Web scripts the app serves itself (fetched pinned by scripts/setup).
set(CORVANE_WEB_DIR "${CMAKE_SOURCE_DIR}/.deps/web")
set(CORVANE_SHARED_DATA_DIR "${CMAKE_SOURCE_DIR}/../shared/data")
configure_file("${CMAKE_SOURCE_DIR}/cmake/corvane_config.h.in" "${CORVANE_GENERATED_DIR}/corvane_config.h")

# corvane_add_test(<subsystem> <name> [SOURCES ...] [LIBS ...] [ARGS ...] [GUI] [FOCUS])
# Builds tests/<subsystem>/<name>test.cpp (plus SOURCES), links corvane_<subsystem>, Qt::Test and the
# shared test support, and labels the test with the subsystem folder. ARGS go to the test program
# (test function names run only those).
# FOCUS: the test activates its window and needs to keep the keyboard focus of the shared display. Such
# tests run one at a time, since activating one window takes the focus from every other client.
function(corvane_add_test subsystem name)
  cmake_parse_arguments(ARG "GUI;FOCUS" "" "SOURCES;LIBS;ARGS" ${ARGN})
  set(target "tst_${subsystem}_${name}")
  add_executable(${target} "${name}test.cpp" ${ARG_SOURCES})
  set(lib "corvane_${subsystem}")
  if(TARGET ${lib})
    target_link_libraries(${target} PRIVATE ${lib})
  endif()
  target_link_libraries(${target} PRIVATE corvane_common corvane_testsupport Qt6::Test ${ARG_LIBS})
  target_include_directories(${target} PRIVATE "${CORVANE_GENERATED_DIR}")
  set_property(TARGET ${target} PROPERTY CORVANE_GUI_TEST ${ARG_GUI})
  # Test programs keep their symbols but not their debug information: with it, the test programs of one
  # build take over 10 GB. Failures still name file and line (the test macros carry them). Their
  # relative relocations are packed: unpacked, they are a third of each sanitizer-built test program.
  target_link_options(${target} PRIVATE -Wl,--strip-debug -Wl,-z,pack-relative-relocs)
  # A subsystem's views are registered when its library loads, and a test that only shows them calls
  # none of its functions: every library named is kept, where the toolchain would drop the unused ones.
  target_link_options(${target} PRIVATE -Wl,--no-as-needed)
  if(ARG_GUI AND CORVANE_SANITIZE)
    # The sanitizer build runs only the tests that need no display.
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME "${subsystem}.${name}" COMMAND ${target} ${ARG_ARGS})
  set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")
  if(ARG_GUI)
    # GUI tests run under the display that scripts/test provides (xvfb-run).
    set(env "LC_ALL=C.UTF-8")
  endif()
  set_tests_properties("${subsystem}.${name}" PROPERTIES LABELS "${subsystem}" TIMEOUT 300
    ENVIRONMENT "${env}")
  if(ARG_FOCUS)
    set_tests_properties("${subsystem}.${name}" PROPERTIES RESOURCE_LOCK display_focus)
  endif()
endfunction()

# corvane_add_library(<subsystem> SOURCES ... [QT ...] [LIBS ...])
# Every subsystem is a shared library: the program and each test program load the same copy instead of
# linking their own, which keeps the test programs small and their links quick.
function(corvane_add_library subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  set(target "corvane_${subsystem}")
  add_library(${target} SHARED ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC corvane_common ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CORVANE_GENERATED_DIR}")
  # Links are often added after this call (target_link_libraries, qt_add_qml_module): they are passed on
  # once the folder's list file is done.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL corvane_pass_on_links [[${target}]])")
endfunction()

# What a library links privately, whoever links it links too (as a static library's users did), so a
# test can call into the subsystems below the one it tests; their headers stay private.
function(corvane_pass_on_links target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    # Targets of folders further down the list are not defined yet: every name is passed on.
    if(NOT lib MATCHES "^\\$<")
      target_link_libraries(${target} INTERFACE "$<LINK_ONLY:${lib}>")
    endif()
  endforeach()
endfunction()

# corvane_link_subsystem_objects(<program>)
# Links the object files of every subsystem library that <program> links, directly or through other
# subsystem libraries, into <program> itself, and none of the libraries: the tests load the libraries,
# the program carries their code. A program over some thirty libraries of its own pays for them before
# main() (the loader looks every name up through each of them) and for each one's symbol and relocation
# tables; in one executable the names between subsystems are settled when it is linked. The objects go in
# with the libraries they come from in link order, the lowest first, so their static initialisers
# (resources, view registrations) run in the order the libraries' own did.
function(_corvane_subsystem_closure lib)
  get_property(seen GLOBAL PROPERTY _corvane_closure_seen)
  if(lib IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _corvane_closure_seen ${lib})
  _corvane_closure_of_links(${lib})
  set_property(GLOBAL APPEND PROPERTY _corvane_closure_order ${lib})
endfunction()

# Walks the subsystem libraries <target> links, each before the one that links it.
function(_corvane_closure_of_links target)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS links)
    if(TARGET ${dep} AND dep MATCHES "^corvane_")
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        _corvane_subsystem_closure(${dep})
      endif()
    endif()
  endforeach()
endfunction()

# corvane_link_subsystem_objects(<program> [START_ORDER <file>])
# START_ORDER <file>: the names of the functions and constants a start of <program> runs, in the order
# the program lays them out first (scripts/start-order writes it). Laid out object file by object file, as
# the sources list them, what a start runs is spread over the whole program, and the kernel maps the
# pages around every page a start touches (12 MiB of the program's code mapped; packed, 5). It
# takes lld 15 or later (lld 14's packed relocations are refused by Debian 12's glibc); without one,
# and in the sanitizer build, the program is linked as the sources list it.
function(corvane_link_subsystem_objects program)
  cmake_parse_arguments(ARG "" "START_ORDER" "" ${ARGN})
  set_property(GLOBAL PROPERTY _corvane_closure_seen "")
  set_property(GLOBAL PROPERTY _corvane_closure_order "")
  _corvane_closure_of_links(${program})
  get_property(order GLOBAL PROPERTY _corvane_closure_order)
  foreach(lib IN LISTS order)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  target_link_options(${program} PRIVATE -Wl,--as-needed -Wl,-z,pack-relative-relocs)
  find_program(CORVANE_LLD ld.lld PATHS /usr/lib/llvm-16/bin /usr/lib/llvm-15/bin NO_DEFAULT_PATH)
  if(NOT ARG_START_ORDER OR NOT CORVANE_LLD OR CORVANE_SANITIZE)
    # The libraries stay on the link line for what they bring (include folders, definitions, the
    # system libraries below them); as every name they define is now in the program, the linker
    # records none of them as needed.
    return()
  endif()
  get_filename_component(lld_dir "${CORVANE_LLD}" DIRECTORY)
  target_link_options(${program} PRIVATE -fuse-ld=lld "-B${lld_dir}"
    "-Wl,--symbol-ordering-file=${ARG_START_ORDER}" -Wl,--no-warn-symbol-ordering)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS "${ARG_START_ORDER}")
  # lld exports every name of the program that a library on its link line also defines, needed or
  # not: the subsystem libraries would put each of their names in the program's dynamic symbol table
  # (4 MB of names the loader searches for every library's every symbol). So the program links what
  # they link, and takes their include folders and definitions, instead of the libraries themselves.
  get_target_property(direct ${program} LINK_LIBRARIES)
  set(kept "")
  foreach(dep IN LISTS direct)
    if(dep IN_LIST order)
      target_include_directories(${program} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${program} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_DEFINITIONS>)
    else()
      list(APPEND kept "${dep}")
    endif()
  endforeach()
  foreach(lib IN LISTS order)
    get_target_property(below ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS below)
      if(NOT dep IN_LIST order AND NOT dep MATCHES "^::@")
        list(APPEND kept "${dep}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES kept)
  set_property(TARGET ${program} PROPERTY LINK_LIBRARIES "${kept}")
endfunction()

# Debug information is kept compressed: uncompressed, the test programs alone take several GB.
# A RelWithDebInfo build keeps line tables only (backtraces and sanitizer reports still name the
# function, file and line), which makes every object about four times smaller than full debug
# information; CORVANE_FULL_DEBUG_INFO=ON keeps the types and locals for a debugger.
option(CORVANE_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT CORVANE_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gz>)
# Each function and each constant in a section of its own, so the program's link can lay out what a
# start runs side by side (corvane_link_subsystem_objects). The sanitizer build's program is not laid
# out so, and its objects would grow by a fifth.
if(NOT CORVANE_SANITIZE)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()
add_link_options($<$<CONFIG:RelWithDebInfo,Debug>:-Wl,--compress-debug-sections=zlib>)

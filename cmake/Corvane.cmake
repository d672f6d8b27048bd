# Settings every target shares, and the helpers the subsystem folders use.
add_library(corvane_common INTERFACE)
target_compile_features(corvane_common INTERFACE cxx_std_20)
target_compile_options(corvane_common INTERFACE -Wall -Wextra -Wpedantic)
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
  # Line tables are enough for the reports' stack traces and keep the build folder small.
  target_compile_options(corvane_common INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -g1)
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

# corvane_add_test(<subsystem> <name> [SOURCES ...] [LIBS ...] [GUI] [XVFB])
# Builds tests/<subsystem>/<name>test.cpp (plus SOURCES), links corvane_<subsystem>, Qt::Test and the
# shared test support, and labels the test with the subsystem folder.
function(corvane_add_test subsystem name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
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
  if(ARG_GUI AND CORVANE_SANITIZE)
    # The sanitizer build runs only the tests that need no display.
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME "${subsystem}.${name}" COMMAND ${target})
  set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")
  if(ARG_GUI)
    # GUI tests run under the display that scripts/test provides (xvfb-run).
    set(env "LC_ALL=C.UTF-8")
  endif()
  set_tests_properties("${subsystem}.${name}" PROPERTIES LABELS "${subsystem}" TIMEOUT 300
    ENVIRONMENT "${env}")
endfunction()

# corvane_add_library(<subsystem> SOURCES ... [QT ...] [LIBS ...])
function(corvane_add_library subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  set(target "corvane_${subsystem}")
  add_library(${target} STATIC ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC corvane_common ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CORVANE_GENERATED_DIR}")
  # Sources are often added after this call (target_sources, qt_add_qml_module): the meta-objects
  # are sorted out once the folder's list file is done.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL corvane_separate_mocs [[${target}]])")
endfunction()

# AUTOMOC compiles the meta-objects of all of a library's headers into one object, so a program that
# uses one class with signals links every class of that library, and with them every shared library
# any of them calls (the media player's libmpv in a program that only downloads). Each header's
# meta-object gets an object of its own instead. QML modules keep AUTOMOC for their headers: their
# type registrations are made from AUTOMOC's output.
function(corvane_separate_mocs target)
  get_target_property(uri ${target} QT_QML_MODULE_URI)
  if(uri)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(headers "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE)
    if(NOT EXISTS "${path}")
      continue()
    endif()
    file(STRINGS "${path}" marks REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT)([ \t(]|$)")
    if(marks)
      list(APPEND headers "${path}")
    endif()
  endforeach()
  if(headers)
    qt_wrap_cpp(mocs ${headers} TARGET ${target})
    target_sources(${target} PRIVATE ${mocs})
  endif()
  # AUTOMOC runs again only when a header it reads changes, not when its list of headers does: a
  # build folder made before a header moved out of it would keep that meta-object in the combined
  # object as well. When the list changes, AUTOMOC's stamp and parse cache go, so it runs again.
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_separate_mocs.txt")
  string(REPLACE ";" "\n" text "${headers}")
  set(known "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" known)
  endif()
  if(NOT known STREQUAL "${text}\n")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp"
      "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen.dir/ParseCache.txt")
    file(WRITE "${list_file}" "${text}\n")
  endif()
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
add_link_options($<$<CONFIG:RelWithDebInfo,Debug>:-Wl,--compress-debug-sections=zlib>)

# Precompiled headers for the sanitized test build, where parsing the Qt and GoogleTest
# headers is a large share of every source's compile time (the slowest controller
# source takes about 40 % less with them).
#
# Each precompiled header is compiled once by a small owner target and reused by every
# target whose flags match it. GCC refuses a header precompiled under other -fPIC/-fPIE
# settings, and declarations keep the visibility they were parsed under, so there are
# three: one for the hidden-visibility libraries, one for the test programs and one of
# the generated message library's own (the one library whose symbols stay visible).
# Protobuf's and gRPC's headers stay out of the first two: GCC loads a precompiled
# header whole, and theirs take about as long to load as to parse, which every source
# that does not include them would pay.
#
# The release build compiles without them: every source there is compiled on its own
# includes, so a header that misses one fails that build.
option(KALIRO_PRECOMPILE_HEADERS "Precompile the heavy outside headers" ${KALIRO_SANITIZE})

set(KALIRO_PCH_COMMON
  <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
  <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash>
  <QList> <QObject> <QPointer> <QPromise> <QString> <QStringList> <QThread> <QTimer> <QVariant>)
# QtTest's headers are left out: they read QT_NETWORK_LIB and the other module macros,
# which differ between the test programs.
set(KALIRO_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h> <QDeadlineTimer> <QTemporaryDir>)
# What the generated sources include.
set(KALIRO_PCH_GENERATED
  <google/protobuf/arena.h> <google/protobuf/descriptor.h> <google/protobuf/extension_set.h>
  <google/protobuf/generated_enum_reflection.h> <google/protobuf/generated_message_reflection.h>
  <google/protobuf/generated_message_util.h> <google/protobuf/io/coded_stream.h>
  <google/protobuf/message.h> <google/protobuf/reflection_ops.h> <google/protobuf/repeated_field.h>
  <google/protobuf/unknown_field_set.h> <google/protobuf/wire_format.h> <google/protobuf/wire_format_lite.h>)

# An object library that compiles only its precompiled header: `headers` under the
# usage requirements of `libs`.
function(kaliro_pch_owner name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The owner of a precompiled header; compiles nothing else.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  kaliro_project_warnings(${name})
  kaliro_cxx_headers(headers ${ARG_HEADERS})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The headers, for C++ sources only.
function(kaliro_cxx_headers out)
  list(TRANSFORM ARGN PREPEND "$<$<COMPILE_LANGUAGE:CXX>:" OUTPUT_VARIABLE headers)
  list(TRANSFORM headers APPEND ">")
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Called once, after every subdirectory: `LIBRARIES` are the hidden-visibility libraries
# (kaliro_hidden_visibility) that reuse the library header; every program made by
# kaliro_add_test reuses the test header.
function(kaliro_precompile_headers)
  if(NOT KALIRO_PRECOMPILE_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})

  kaliro_pch_owner(kaliro_library_pch HEADERS ${KALIRO_PCH_COMMON} LIBS Qt6::Core)
  kaliro_hidden_visibility(kaliro_library_pch)
  foreach(target IN LISTS ARG_LIBRARIES)
    target_precompile_headers(${target} REUSE_FROM kaliro_library_pch)
  endforeach()

  get_property(tests GLOBAL PROPERTY KALIRO_TEST_PROGRAMS)
  if(tests)
    # Not Qt6::Test: it defines QT_TESTCASE_BUILDDIR per directory, and GCC refuses a
    # header precompiled under another value of a macro.
    kaliro_pch_owner(kaliro_test_pch HEADERS ${KALIRO_PCH_COMMON} ${KALIRO_PCH_TESTS} LIBS Qt6::Core GTest::gmock)
    foreach(target IN LISTS tests)
      target_precompile_headers(${target} REUSE_FROM kaliro_test_pch)
    endforeach()
  endif()

  kaliro_cxx_headers(generated ${KALIRO_PCH_GENERATED})
  target_precompile_headers(core_messages PRIVATE ${generated})
endfunction()

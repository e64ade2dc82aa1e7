# Precompiled headers for the sanitized test build. Compiled by clang there, a source's
# time is mostly its front end: parsing the Qt, protobuf and GoogleTest headers and the
# tree's widely included headers, and instantiating their templates again in every
# source. Clang reads a precompiled header lazily, so one that holds more than a source
# needs costs it little.
#
# Each precompiled header is compiled once by a small owner target and reused by every
# target whose flags match it. Clang refuses a header precompiled under another
# visibility or -fPIC/-fPIE setting, so there are three: one for the hidden-visibility
# libraries, one for the rest (the programs, tests and tools, and the test support
# libraries) and one of the generated message library's own. A target without
# Qt gets none: a source that includes a Qt header refers to Qt's version tag.
#
# The release build compiles without them: every source there is compiled on its own
# includes, so a header that misses one fails that build.
option(KALIRO_PRECOMPILE_HEADERS "Precompile the heavy outside headers" ${KALIRO_SANITIZE})

set(KALIRO_PCH_COMMON
  <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
  <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash>
  <QList> <QObject> <QPointer> <QPromise> <QString> <QStringList> <QThread> <QTimer> <QVariant>
  <QAbstractButton> <QAbstractItemModel> <QAbstractListModel> <QApplication> <QBoxLayout>
  <QComboBox> <QDialog> <QEvent> <QFont> <QFontMetrics> <QFrame> <QHBoxLayout> <QIcon>
  <QLabel> <QLineEdit> <QListView> <QMenu> <QMouseEvent> <QPainter> <QPixmap>
  <QPlainTextEdit> <QPushButton> <QScrollArea> <QScrollBar> <QStackedWidget> <QTableView>
  <QTextLayout> <QToolButton> <QVBoxLayout> <QWidget>
  <google/protobuf/message.h> <google/protobuf/repeated_field.h>
  # The tree's own headers that most sources include, with the generated messages they
  # read.
  "app/base/app_logger.h" "app/base/error.h" "app/base/flow.h" "app/base/futures.h"
  "app/base/localization.h" "app/base/preference_store.h" "app/base/replay_stream.h"
  "app/store/rows.h" "app/store/row_values.h" "app/store/tables.h"
  "app/store/dao/database_managers.h" "app/store/dao/outbound_handler_dao.h"
  "app/core_control/api_client/core_client.h")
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
# usage requirements of `libs`, with the tree's include root and the generated messages.
function(kaliro_pch_owner name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The owner of a precompiled header; compiles nothing else.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  # The headers only: linking the libraries would order every library after them.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} $<TARGET_PROPERTY:core_messages,INTERFACE_INCLUDE_DIRECTORIES>)
  add_dependencies(${name} core_messages_generated)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Network protobuf::libprotobuf PkgConfig::GRPCPP)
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

# Whether `target` links Qt, directly or through the tree's libraries: a source that
# includes a Qt header refers to Qt's version tag, which a target without Qt cannot
# link.
function(kaliro_links_qt target out)
  set(pending ${target})
  set(seen)
  # Not while(pending): a list whose last item ends in -NOTFOUND reads as false.
  while(NOT pending STREQUAL "")
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(direct ${current} LINK_LIBRARIES)
    get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS direct usage)
      # $<LINK_ONLY:x>, as CMake writes a static library's private links.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      if(TARGET ${library})
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Every target defined in `dir` and below.
function(kaliro_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kaliro_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once, after every subdirectory: every target that links Qt reuses the header
# of its visibility.
function(kaliro_precompile_headers)
  if(NOT KALIRO_PRECOMPILE_HEADERS)
    return()
  endif()

  kaliro_targets_below(${PROJECT_SOURCE_DIR} targets)
  kaliro_pch_owner(kaliro_hidden_pch HEADERS ${KALIRO_PCH_COMMON})
  kaliro_hidden_visibility(kaliro_hidden_pch)
  # Not Qt6::Test: it defines QT_TESTCASE_BUILDDIR per directory.
  kaliro_pch_owner(kaliro_visible_pch HEADERS ${KALIRO_PCH_COMMON} ${KALIRO_PCH_TESTS} LIBS GTest::gmock)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$" OR disabled
       OR target STREQUAL "core_messages")
      continue()
    endif()
    kaliro_links_qt(${target} qt)
    if(NOT qt)
      continue()
    elseif(visibility STREQUAL "hidden")
      target_precompile_headers(${target} REUSE_FROM kaliro_hidden_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM kaliro_visible_pch)
    endif()
  endforeach()

  kaliro_cxx_headers(generated ${KALIRO_PCH_GENERATED})
  target_precompile_headers(core_messages PRIVATE ${generated})
endfunction()

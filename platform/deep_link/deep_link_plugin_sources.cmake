# Sources of kaliro_deep_link_plugin (no Qt), shared with the host's Windows cross build.
set(KALIRO_DEEP_LINK_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KALIRO_DEEP_LINK_PLUGIN_SOURCES
  ${KALIRO_DEEP_LINK_PLUGIN_DIR}/app_link_argument.cpp
  ${KALIRO_DEEP_LINK_PLUGIN_DIR}/app_link_queue.cpp
  ${KALIRO_DEEP_LINK_PLUGIN_DIR}/deep_link_plugin.cpp
)

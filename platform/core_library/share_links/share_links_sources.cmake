# Sources of kaliro_share_links, shared with the fuzz preset.
set(KALIRO_SHARE_LINKS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KALIRO_SHARE_LINKS_SOURCES
  ${KALIRO_SHARE_LINKS_DIR}/hysteria2_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/link_text.cpp
  ${KALIRO_SHARE_LINKS_DIR}/link_transport.cpp
  ${KALIRO_SHARE_LINKS_DIR}/node_config.cpp
  ${KALIRO_SHARE_LINKS_DIR}/shadowsocks_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/share_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/share_text_decoder.cpp
  ${KALIRO_SHARE_LINKS_DIR}/socks_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/trojan_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/vless_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/vmess_link.cpp
  ${KALIRO_SHARE_LINKS_DIR}/xhttp_extra.cpp
)

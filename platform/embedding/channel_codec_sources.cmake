# Sources of kaliro_channel_codec, shared with the fuzz preset and the Windows cross build.
set(KALIRO_CHANNEL_CODEC_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KALIRO_CHANNEL_CODEC_SOURCES
  ${KALIRO_CHANNEL_CODEC_DIR}/channel_value.cpp
  ${KALIRO_CHANNEL_CODEC_DIR}/codec_byte_stream.cpp
  ${KALIRO_CHANNEL_CODEC_DIR}/standard_codec_serializer.cpp
  ${KALIRO_CHANNEL_CODEC_DIR}/standard_message_codec.cpp
  ${KALIRO_CHANNEL_CODEC_DIR}/channel_error.cpp
  ${KALIRO_CHANNEL_CODEC_DIR}/channel_reply.cpp
)

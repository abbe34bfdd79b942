# sx_watermark: the watermark preset (placing, drawing, its JSON and the
# watermark folders) and the watermark module with its preset. The text
# watermark's fallback font is compiled in.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui)
add_library(sx_watermark STATIC
  sxwatermarkpreset2.h
  sxwatermarkpreset2.cpp
  sxwatermark.h
  sxwatermark.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../resources/sxwatermarkfonts.qrc
)
add_library(scalora::sx_watermark ALIAS sx_watermark)
set_target_properties(sx_watermark PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(sx_watermark PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sx_watermark
  PUBLIC scalora::vx_kmf scalora::vx_fw_base scalora::vx_imaging scalora::vx_core scalora::vx_corefoundation
         Qt5::Core Qt5::Gui
  PRIVATE scalora::sx_hostconfig scalora::vx_effects scalora::vx_imageformats scalora::vx_document)

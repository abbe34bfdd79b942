# gx_plugin: the resize module's plug-in object: activation, leaving with
# the result written beside the original, batch apply, the composite image
# and quick export. The application registers it with the plug-in manager.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets)
add_library(gx_plugin STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gxplugin.h
  ${CMAKE_CURRENT_LIST_DIR}/gxplugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gxpluginrender.cpp
)
add_library(scalora::gx_plugin ALIAS gx_plugin)
set_target_properties(gx_plugin PROPERTIES AUTOMOC ON)
target_include_directories(gx_plugin PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gx_plugin
  PUBLIC scalora::gx_controller scalora::moirex_stack scalora::moirex_model scalora::vx_kmf
         scalora::vx_fw_editstack scalora::vx_document scalora::vx_imaging scalora::vx_core Qt5::Core Qt5::Gui Qt5::Widgets
  PRIVATE scalora::gx_menustarget scalora::gx_menus scalora::gx_view scalora::moirex_docbuilder scalora::pc_process scalora::sx_documentui scalora::sx_document
          scalora::sx_photobuilder scalora::sx_presets scalora::sx_utils scalora::sx_hostconfig
          scalora::vx_fw_base scalora::vx_corefoundation)

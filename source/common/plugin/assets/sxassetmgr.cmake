# sx_assetmgr: the extras collections of every kind, read from the product's
# and the user's support folders, and the factory watermark logos (our own
# images) in the category "Symbols" of the products' watermark folders.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets)
add_library(sx_assetmgr STATIC sxassetmgr.h sxassetmgr.cpp)
add_library(scalora::sx_assetmgr ALIAS sx_assetmgr)
set_target_properties(sx_assetmgr PROPERTIES AUTOMOC ON)
target_include_directories(sx_assetmgr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sx_assetmgr
  PUBLIC scalora::vx_kmf scalora::vx_fw_catalog scalora::vx_core Qt5::Core Qt5::Widgets
  PRIVATE scalora::sx_hostconfig)
include(GNUInstallDirs)
# Staged in the build tree's data folder too, so a run from the tree (which
# finds it through XDG_DATA_DIRS) has the factory logos.
file(GLOB _sx_logos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/../../resources/watermarks/*.png)
set(_sx_logos_staged)
foreach(_product IN ITEMS Scalora Photavia)
  set(_stage ${PROJECT_BINARY_DIR}/share/Varnel/${_product}/Watermarks/Symbols)
  foreach(_logo IN LISTS _sx_logos)
    get_filename_component(_name ${_logo} NAME)
    add_custom_command(OUTPUT ${_stage}/${_name}
      COMMAND ${CMAKE_COMMAND} -E copy ${_logo} ${_stage}/${_name}
      DEPENDS ${_logo} COMMENT "Staging the factory logo ${_name} (${_product})" VERBATIM)
    list(APPEND _sx_logos_staged ${_stage}/${_name})
  endforeach()
  install(FILES ${_sx_logos} DESTINATION ${CMAKE_INSTALL_DATADIR}/Varnel/${_product}/Watermarks/Symbols)
endforeach()
add_custom_target(sx_assetmgr_factory_logos ALL DEPENDS ${_sx_logos_staged})
add_dependencies(sx_assetmgr sx_assetmgr_factory_logos)

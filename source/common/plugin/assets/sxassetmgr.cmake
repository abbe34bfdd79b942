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
  PRIVATE scalora::sx_hostconfig scalora::sx_utils)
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

# The suite's stock colour tables (our own, made by scripts/make-stock-extras)
# in the category "Stock" of its colour-table extras: staged in the build
# tree's data folder and installed beside the factory presets.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_sx_luts Blues Aachen Campari Timeless Branagh)
set(_sx_lut_stage "${PROJECT_BINARY_DIR}/share/Varnel/Photavia/Color Tables/Stock")
set(_sx_lut_files)
foreach(_lut IN LISTS _sx_luts)
  list(APPEND _sx_lut_files "${_sx_lut_stage}/${_lut}.cube")
endforeach()
add_custom_command(OUTPUT ${_sx_lut_files}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras luts ${_sx_lut_stage}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras
  COMMENT "Making the stock colour tables" VERBATIM)
add_custom_target(sx_assetmgr_stock_luts ALL DEPENDS ${_sx_lut_files})
add_dependencies(sx_assetmgr sx_assetmgr_stock_luts)
install(FILES ${_sx_lut_files} DESTINATION "${CMAKE_INSTALL_DATADIR}/Varnel/Photavia/Color Tables/Stock")
# The stock borders (our own pictures from the same script) in the category
# "Stock" of the suite's border extras.
set(_sx_borders White Sloppy Instant Emulsion)
set(_sx_border_stage "${PROJECT_BINARY_DIR}/share/Varnel/Photavia/Borders/Large/Stock")
set(_sx_border_files)
foreach(_border IN LISTS _sx_borders)
  list(APPEND _sx_border_files "${_sx_border_stage}/${_border}.png")
endforeach()
add_custom_command(OUTPUT ${_sx_border_files}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras borders ${_sx_border_stage}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras
  COMMENT "Making the stock borders" VERBATIM)
add_custom_target(sx_assetmgr_stock_borders ALL DEPENDS ${_sx_border_files})
add_dependencies(sx_assetmgr sx_assetmgr_stock_borders)
install(FILES ${_sx_border_files} DESTINATION "${CMAKE_INSTALL_DATADIR}/Varnel/Photavia/Borders/Large/Stock")
# Stock pictures of one kind made by the same script (MODE "textures" or
# "flares"), each "Category/Name" in the suite's FOLDER with small copies.
function(sx_stock_pictures target mode folder)
  set(_stage "${PROJECT_BINARY_DIR}/share/Varnel/Photavia/${folder}")
  set(_files)
  foreach(_picture IN LISTS ARGN)
    list(APPEND _files "${_stage}/Large/${_picture}.png" "${_stage}/Small/${_picture}.png")
  endforeach()
  add_custom_command(OUTPUT ${_files}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras ${mode}
            ${_stage}/Large ${_stage}/Small
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-stock-extras
    COMMENT "Making the stock ${mode}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${_files})
  add_dependencies(sx_assetmgr ${target})
  install(DIRECTORY "${_stage}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/Varnel/Photavia/${folder}")
endfunction()
# The stock textures, each in the category its name begins with.
sx_stock_pictures(sx_assetmgr_stock_textures textures Textures "Paper/Paper Cream" "Grunge/Grunge Scratches"
  "Light Leaks/Light Leak Warm" "Bokeh/Bokeh Lights" "Weather/Weather Rain Left" "Weather/Weather Rain Right"
  "Weather/Weather Snow")
# The stock sun flares.
sx_stock_pictures(sx_assetmgr_stock_flares flares "Sun Flares" "Flares/Sun Flare" "Flares/Sun Star"
  "Bokeh/Bokeh Circles")
# The stock skies (the sky replacement starts with "Blue Skies/Blue Sky Clear").
sx_stock_pictures(sx_assetmgr_stock_skies skies Skies "Blue Skies/Blue Sky Clear" "Blue Skies/Blue Sky Soft"
  "Clouds/Clouds Cumulus" "Clouds/Clouds Layered" "Sunsets/Sunset Gold" "Sunsets/Sunset Pink"
  "Night/Night Stars" "Storm/Storm Dark")

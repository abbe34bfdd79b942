# sx_assetmgr: the extras collections of every kind, read from the product's
# and the user's support folders, and the factory watermark logos (our own
# images) installed into the product's watermark folder.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets)
add_library(sx_assetmgr STATIC sxassetmgr.h sxassetmgr.cpp)
add_library(scalora::sx_assetmgr ALIAS sx_assetmgr)
set_target_properties(sx_assetmgr PROPERTIES AUTOMOC ON)
target_include_directories(sx_assetmgr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sx_assetmgr
  PUBLIC scalora::vx_kmf scalora::vx_fw_catalog scalora::vx_core Qt5::Core Qt5::Widgets
  PRIVATE scalora::sx_hostconfig)
include(GNUInstallDirs)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../../resources/watermarks/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/Varnel/Scalora/Watermarks FILES_MATCHING PATTERN "*.png")

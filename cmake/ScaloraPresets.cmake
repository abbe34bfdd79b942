# Factory presets: the *.vxpreset files of a folder are staged in the build
# tree's data folder (share/Varnel/<product>/Presets, which a run from the
# tree finds through XDG_DATA_DIRS) and installed into the shared data folder
# of the product "Scalora" and the suite "Photavia" (and of the products
# named after PRODUCTS), where the settings service reads its factory
# presets from on every start. `owner` is a target that depends on the
# staged files.
include(GNUInstallDirs)
function(scalora_factory_presets owner folder)
  cmake_parse_arguments(_arg "" "" "PRODUCTS" ${ARGN})
  file(GLOB _presets CONFIGURE_DEPENDS ${folder}/*.vxpreset)
  set(_staged)
  foreach(_product IN ITEMS Scalora Photavia ${_arg_PRODUCTS})
    set(_stage ${PROJECT_BINARY_DIR}/share/Varnel/${_product}/Presets)
    foreach(_preset IN LISTS _presets)
      get_filename_component(_name ${_preset} NAME)
      add_custom_command(
        OUTPUT ${_stage}/${_name}
        COMMAND ${CMAKE_COMMAND} -E copy ${_preset} ${_stage}/${_name}
        DEPENDS ${_preset}
        COMMENT "Staging the factory preset ${_name} (${_product})"
        VERBATIM)
      list(APPEND _staged ${_stage}/${_name})
    endforeach()
    install(FILES ${_presets} DESTINATION ${CMAKE_INSTALL_DATADIR}/Varnel/${_product}/Presets)
  endforeach()
  add_custom_target(${owner}_factory_presets ALL DEPENDS ${_staged})
  add_dependencies(${owner} ${owner}_factory_presets)
endfunction()

# Dependency direction of the platform layers, the engine and the application
# libraries that share the open request (the plug-in manager sits below the
# document manager and both link the request's library).
#
# Every layer has a rank; a layer may link only layers of a lower rank. The
# check runs at configure time over the targets that exist, so a link against
# the direction fails the configure step instead of slipping into the tree.

set(_SCALORA_LAYER_RANKS
  vx_corefoundation=10
  vx_core=20
  stng=25
  vx_imaging=30 vx_ipc=30 vx_archive=30
  vx_proxysupport=35 vx_hostapi=35
  vx_document=40
  vx_imageformats=50
  vx_effects=60 vx_rawprocessing=60
  vx_os=65 vx_toolbox=65 vx_filterhost=65
  vx_fw_base=70 vx_fw_network=71 vx_fw_tasks=72 vx_fw_catalog=72 vx_fw_cloudsync=72
  vx_fw_photosettings=73 vx_fw_editstack=74 vx_fw_preview=75
  vx_widgets=80 vx_widgets_browser=81
  vx_kmf=90
  sx_openinfo=100 sx_pluginmgr=110 sx_docmgr=120)

function(_scalora_rank_of target out)
  set(${out} "" PARENT_SCOPE)
  foreach(pair IN LISTS _SCALORA_LAYER_RANKS)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 k)
    list(GET kv 1 v)
    if(k STREQUAL target)
      set(${out} ${v} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(_scalora_real_target name out)
  set(${out} "${name}" PARENT_SCOPE)
  if(TARGET ${name})
    get_target_property(aliased ${name} ALIASED_TARGET)
    if(aliased)
      set(${out} "${aliased}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(scalora_check_layers)
  foreach(pair IN LISTS _SCALORA_LAYER_RANKS)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 target)
    list(GET kv 1 rank)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(d ${target} LINK_LIBRARIES)
      if(d)
        list(APPEND deps ${d})
      endif()
    endif()
    get_target_property(d ${target} INTERFACE_LINK_LIBRARIES)
    if(d)
      list(APPEND deps ${d})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      _scalora_real_target(${dep} real)
      _scalora_rank_of(${real} dep_rank)
      if(dep_rank STREQUAL "")
        continue()
      endif()
      if(NOT dep_rank LESS rank)
        message(FATAL_ERROR "Layer ${target} (rank ${rank}) must not link ${real} (rank ${dep_rank}): dependencies point down only")
      endif()
    endforeach()
    if(target STREQUAL "stng")
      foreach(dep IN LISTS deps)
        _scalora_real_target(${dep} real)
        if(real MATCHES "^vx_" AND NOT real STREQUAL "vx_core")
          message(FATAL_ERROR "The scaling engine links only vx_core, not ${real}")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

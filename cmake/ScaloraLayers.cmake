# Dependency direction of every target the project builds.
#
# Every target has a rank; a target may link only targets of a lower rank. The
# check runs at configure time over all targets defined under the project's
# source folder, so a link against the direction fails the configure step
# instead of slipping into the tree. A target without a rank is refused as
# well: a new library has to say where it stands before anything can link it.
#
# Ranks come from the table below. Three kinds of target are ranked by what
# they are rather than by name:
#   - a MODULE library is a plug-in loaded at run time and ranks with the
#     modules (it never links the application's frame);
#   - an executable under tests/ or bench/ is a leaf above everything;
#   - any other library under tests/ or bench/ is a test helper, below the
#     tests and benchmarks and above the application.

set(_SCALORA_LAYER_RANKS
  # Platform layers, bottom up.
  vx_corefoundation=10
  vx_core=20
  # libgphoto2 glue shared by the capture program and the import's devices.
  vx_gphoto=26
  stng=25
  vx_imaging=30 vx_ipc=30 vx_archive=30
  vx_proxysupport=35 vx_hostapi=35
  # The catalog-application stub: a plain program over the communicator.
  lrstub=36
  vx_document=40
  # The filter plug-in's side of the link: the document layer without codecs.
  ps_serverapi=45 ps_proxy_testclient=46
  # The plug-in library: its resource generator, its classes, the library.
  ps_engine_resgen=46 ps_engine_core=47 ps_proxy=48 ps_engine=49
  vx_imageformats=50
  vx_effects=60 vx_rawprocessing=60
  vx_os=65 vx_toolbox=65 vx_filterhost=65
  vx_fw_base=70 vx_fw_network=71 vx_fw_tasks=72 vx_fw_catalog=72 vx_fw_cloudsync=73
  vx_fw_photosettings=73 vx_fw_editstack=74 vx_fw_preview=75
  vx_widgets=80 vx_widgets_browser=81 vx_widgets_webview=81
  vx_kmf=90
  # The framework's undoable preset commands: over the preset store, the
  # widget library's dialog seam and the module framework's plug-in ids.
  vx_fw_ndcommands=91
  # Application libraries (source/), above the framework they stand on.
  sx_imagedatasource=100 sx_doceditoptions=100 sx_brushes=100
  sx_openinfo=105 sx_photobuilder=106
  sx_hostconfig_product=109 sx_hostconfig_suite=109 sx_hostconfig_light=109 sx_hostconfig=110
  # The stack document builder: the photo builder under the host configuration.
  sx_stackdocbuilder=111
  # The browse library's records that stand on the catalog alone; the
  # settings keep one of them (the last view location).
  sx_browse=115
  # The grid model over the catalog, its fetch thread and image lookup.
  sx_browse_model=116
  # The documents the browse views loaded for display.
  sx_browse_detailcache=117
  # The detail view's loader, load command and preflight.
  sx_browse_detailview=118
  # The compare view's items, iterator, load thread and view controller.
  sx_browse_compare=118
  sx_settings=120 sx_migration=120
  # The album files of the earlier generation of albums (they read the
  # browse debug setting).
  br_albums=122
  # The photo-sharing service's gallery dialog and its configuration from
  # the settings.
  br_remote=122
  # The models over the preset store, below the per-camera presets and
  # the presets helpers that fill them.
  sx_presetmodels=121
  sx_percamera=122 sx_presets=123
  # The legacy effects-preset converter: over the edit stack and the preset
  # store, below the preset import and the package installer that use it.
  sx_presetconverter=119
  # The filter pane, its criteria rows and date range dialog; the settings
  # remember its scope.
  sx_browse_filter=121
  # Place names of photos: the set-location job, the reverse geocoder and
  # the offline place table, over the settings that name the geocoder.
  sx_browse_geo=124
  # The find-similar engine, its commands and results, over the settings'
  # auto-mark rules, the photo builder and the preview service.
  br_findsimilar=124
  # The time-lapse: its movie writer (FFmpeg), its run, its dialog and start.
  br_timelapse_video=100 br_timelapse=112 br_timelapse_ui=131
  # The bad-file tracker, over the utilities and the preview service.
  sx_badfiles=126
  # The user-data migration: over the settings, the bad-file tracker and the
  # framework's databases.
  sx_usermigration=127
  sx_utils=125 sx_watermark=126 sx_rename=126 sx_assetmgr=126
  # The extras tabs' item models and category dialogs, over the module
  # framework's asset trees.
  sx_assets=126
  # The Extras Manager dialog, over the extras tabs and the preset commands.
  sx_assetmgrdlg=127
  # Breadcrumb trails and the folder-preview discovery thread: above the
  # asset manager and the utilities (the extras' support folders, the
  # OneDrive folder the crumbs name).
  sx_browse_nav=127
  # The folders tree and the folder sources, over the settings, the shared
  # utilities (the cloud-drive folders) and the asset manager (the names of
  # the extras folders).
  sx_browse_folders=127
  # The missing-folders dialog, opened by the browse module and the restore,
  # and the threaded progress command both use.
  sx_missingfolders=126 sx_threadedprogress=126
  # Originals of cloud-only photos downloaded under the shared progress.
  br_download=127
  # The file operations, their undo commands and service, on the item groups of
  # the utilities.
  sx_fileops=127
  sx_tools=127 sx_document=128 sx_styles=129 sx_pluginmgr=130 sx_panes=135 sx_panes_develop=136 sx_panes_effects=136
  sx_docmemory=121 sx_export=136 sx_rename_widget=137 pc_process=137
  # The batch rename dialog of the file operations, over the pattern editor.
  sx_fileops_rename=138
  # The navigator pane, which follows the current module.
  sx_infonavigator=137 sx_navigator=138
  sx_docmgr=140
  # Batch processing: over the document manager and the module manager,
  # below the application that starts it.
  sx_batch=146
  # The import back end: over the folders' sources, the rename engine, the
  # export's rename rules and the batch's older name rules.
  br_import=147
  sx_psplugins=145
  # Modules: they may use the application's subsystems above but never its
  # frame; they reach the main window through KMFHost.
  moirex_model=150 moirex_warnings=155 moirex_glue=155 moirex_stack=158 moirex_docbuilder=159
  # The resize module's signal hub and its settings panes; the document dialogs
  # and quick export, which load photos as resize documents.
  gx_emitter=100 sx_resizepanes=160 sx_documentui=160
  # The resize controller's view interface (a header), and the controller.
  gx_controllerview=100 gx_controller=162
  # The resize module's plug-in object, above its controller; the edit
  # module, above its bases.
  gx_plugin=164 pc_module=164
  # The resize module's view, sub-view, persona and effect panes.
  gx_view=161
  # The resize module's menus (held by the controller), and their link to
  # the controller, the plug-in manager and the host configuration.
  gx_menus=161 gx_menustarget=163
  # The application's ends of the plug-in and catalog links drive modules.
  sx_conduit=170 sx_proxy=170
  # The Preferences dialog: above the subsystems whose settings it edits.
  sx_preferences=175
  # Hand-offs to other programs: external editors, sharing, preset packages.
  sx_handoff=164
  # Publishing to the photo-sharing service, over sharing's renderer.
  br_publish=165
  # A browser grid tied to the file operations (drops, presets to importers).
  sx_fileops_grid=165
  # The browse grid's view strategies and preview opener, below the
  # controller that makes them.
  br_viewstrategies=165
  # The browse module: its plug-in, controller and menu contexts.
  # The HDR merge: its set, manager and dialogs, and the merge filmstrips,
  # over the document saver and the raw-processing layer.
  br_merge=162
  # The find-similar window: the engine, the merge filmstrip and the file
  # operations below it.
  br_findsimilar_ui=163
  # Browse's compare controller, below the find-similar window and the
  # browse plug-in that show it.
  sx_browse_comparecontroller=141
  # The batch log and the portrait batch, below the browse plug-in and the
  # light front end that run them.
  br_batchjobs=140
  br_plugin=166
  # The build tool that writes the web channel's page script for the map.
  br_mapview_webchannel_js=71
  # The preview-cache move and purge commands, over the browse controller.
  sx_imagecachecmds=167
  # The browse module's cloud-sync commands and listener, over the browse
  # controller.
  br_nimbrel=167
  # The browse services other modules reach and the browse chooser, over
  # the browse module.
  sx_browseservices=168 sx_browsechooser=168
  # The navigator's quick-tag widgets bound to the browse selection.
  sx_commonmetadata=168
  # The application's filmstrip and its context menu, over the browse module.
  sx_filmstrip=168 sx_otherfilmstrips=168
  # The export dialog: above the export engine and the hand-offs it lists.
  sx_exportdlg=170
  # Printing: reaches modules only through their plug-in interface.
  sx_print=166
  # The print dialog and its panes: above printing and the styles.
  sx_printdlg=167
  # The tethered camera: the link's client objects (no Qt, shared with our
  # capture program), the capture program, and the camera manager.
  sx_cameraapi=45 capture_core=46 VarnelCapture=47 sx_cameractrl=165
  # The light front end: above the conduit and the recent strip.
  br_light=175
  # The first-run controllers and springboard: they carry the choice out in
  # the browse module.
  sx_firstrun=176
  # The application's frame and the executable on top.
  sx_app=190
  Scalora=200 ScaloraSuite=200 ScaloraLight=200
  # Linux-only helper programs beside the application.
  sx_filterhost=200)

set(_SCALORA_RANK_MODULE 150)
set(_SCALORA_RANK_TEST_HELPER 900)
set(_SCALORA_RANK_TEST 1000)

# Upper bounds for whole families of targets, whatever their own rank: the
# filter plug-in and its link objects ship without codecs, the framework or
# widgets, so nothing of theirs may link at or above the image formats.
set(_SCALORA_LAYER_CEILINGS
  "^ps_=49")

function(_scalora_table_rank target out)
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

# The rank of one of the project's own targets ("" when it has none).
function(_scalora_rank_of target out)
  _scalora_table_rank(${target} rank)
  if(rank STREQUAL "")
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    if(type STREQUAL "MODULE_LIBRARY")
      set(rank ${_SCALORA_RANK_MODULE})
    elseif(rel MATCHES "^(tests|bench)(/|$)")
      if(type STREQUAL "EXECUTABLE")
        set(rank ${_SCALORA_RANK_TEST})
      else()
        set(rank ${_SCALORA_RANK_TEST_HELPER})
      endif()
    endif()
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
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

# Every target defined in <dir> and the folders below it.
function(_scalora_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _scalora_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The name a link item stands for: generator expressions reduced to the
# target they name ($<LINK_ONLY:x> is how a static library records a PRIVATE
# link for its consumers), and "" for the "::@(dir)" markers that links made
# from another folder carry around them.
function(_scalora_link_item_name item out)
  if(item MATCHES "^::@")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  while(item MATCHES "^\\$<.*:([^:]*)>$")
    set(item "${CMAKE_MATCH_1}")
  endwhile()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

# The targets <target> links directly, aliases resolved.
function(_scalora_direct_links target out)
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
  set(result "")
  foreach(item IN LISTS deps)
    _scalora_link_item_name("${item}" dep)
    if(dep STREQUAL "" OR NOT TARGET ${dep})
      continue()
    endif()
    _scalora_real_target(${dep} real)
    list(APPEND result ${real})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(scalora_check_layers)
  _scalora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  # Only targets that can link are ranked; custom targets cannot.
  set(ours "")
  set(unranked "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    list(APPEND ours ${target})
    _scalora_rank_of(${target} rank)
    if(rank STREQUAL "")
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
      list(APPEND unranked "${target} (${rel})")
    endif()
  endforeach()
  if(unranked)
    list(JOIN unranked ", " text)
    message(FATAL_ERROR
      "Targets without a layer rank: ${text}. Give each a rank in cmake/ScaloraLayers.cmake "
      "(above everything it links, below everything that links it).")
  endif()

  foreach(target IN LISTS ours)
    _scalora_rank_of(${target} rank)
    set(ceiling "")
    foreach(pair IN LISTS _SCALORA_LAYER_CEILINGS)
      string(REPLACE "=" ";" kv "${pair}")
      list(GET kv 0 pattern)
      list(GET kv 1 limit)
      if(target MATCHES "${pattern}")
        set(ceiling ${limit})
      endif()
    endforeach()
    _scalora_direct_links(${target} deps)
    foreach(real IN LISTS deps)
      if(NOT real IN_LIST ours)
        # The engine is built into the filter plug-in too, so outside of our
        # core layer it may link only the thread library and Highway.
        if(target STREQUAL "stng" AND NOT real MATCHES "^(hwy::hwy|Threads::Threads)$")
          message(FATAL_ERROR "The scaling engine links only vx_core and Highway, not ${real}")
        endif()
        continue() # an outside library (Qt, GoogleTest, an imported package)
      endif()
      _scalora_rank_of(${real} dep_rank)
      if(NOT dep_rank LESS rank)
        message(FATAL_ERROR "${target} (rank ${rank}) must not link ${real} (rank ${dep_rank}): dependencies point down only")
      endif()
      if(NOT ceiling STREQUAL "" AND dep_rank GREATER ceiling)
        message(FATAL_ERROR "${target} must not link ${real} (rank ${dep_rank}): it links only ranks up to ${ceiling}")
      endif()
      if(target STREQUAL "stng" AND real MATCHES "^vx_" AND NOT real STREQUAL "vx_core")
        message(FATAL_ERROR "The scaling engine links only vx_core, not ${real}")
      endif()
    endforeach()
  endforeach()
endfunction()

# SPDX-License-Identifier: GPL-3.0-or-later
# Each layer of src/ (core, cli, gui) is a library with an include root of its own: a folder
# of the build tree that holds only that layer, so that "gui/..." is no file for the core.
# And its build runs CheckLayerIncludes.cmake first: an include from a layer above it, or
# from a Qt module the layer does not link, fails the build of that library itself.
# vexmire_layer(TARGET LAYER QT_MODULES Core [Gui Widgets] ABOVE layer...)
include_guard(GLOBAL)

function(vexmire_layer target layer)
  set(check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayerIncludes.cmake)
  cmake_parse_arguments(ARG "" "" "QT_MODULES;ABOVE" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  set(sourceDir ${PROJECT_SOURCE_DIR}/src/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${sourceDir} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)

  # Where Qt's module folders lie (QtCore, QtGui...): the parent of Qt6::Core's own folder.
  get_target_property(qtIncludes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(qtRoot "")
  foreach(dir IN LISTS qtIncludes)
    if(dir MATCHES "/QtCore$")
      get_filename_component(qtRoot ${dir} DIRECTORY)
    endif()
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${sourceDir}/*.h ${sourceDir}/*.cpp)
  string(REPLACE ";" "|" modules "${ARG_QT_MODULES}")
  string(REPLACE ";" "|" above "${ARG_ABOVE}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER_DIR=${sourceDir} -DLAYER=${layer} -DQT_MODULES=${modules}
            -DABOVE=${above} -DQT_ROOT=${qtRoot} -DSTAMP=${stamp} -P ${check}
    DEPENDS ${sources} ${check} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/IncludeProblems.cmake
    COMMENT "Checking that src/${layer} includes nothing above it"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()

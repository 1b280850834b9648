# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DLAYER_DIR=src/<layer> -DLAYER=<layer> -DQT_MODULES=Core[|Gui|...] -DABOVE=gui[|cli]
#       -DQT_ROOT=<folder of QtCore, QtGui...> [-DSTAMP=<file>] -P CheckLayerIncludes.cmake
# Fails, naming each line, when a file of the layer includes a layer above it (by its root
# or by a relative path that leaves the layer), or a Qt header of a module the layer does
# not link. Writes STAMP when all is well, so that the build runs it again only on a change.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" QT_MODULES "${QT_MODULES}")
string(REPLACE "|" ";" ABOVE "${ABOVE}")
if(NOT IS_DIRECTORY "${LAYER_DIR}" OR NOT IS_DIRECTORY "${QT_ROOT}/QtCore")
  message(FATAL_ERROR "No layer folder \"${LAYER_DIR}\" or no Qt headers in \"${QT_ROOT}\".")
endif()
get_filename_component(LAYER_DIR "${LAYER_DIR}" ABSOLUTE)
get_filename_component(SRC_DIR "${LAYER_DIR}" DIRECTORY)

include(${CMAKE_CURRENT_LIST_DIR}/IncludeProblems.cmake)

function(judge_layer_include included fileDir quoted)
  set(why "")
  foreach(other IN LISTS ABOVE)
    if(included MATCHES "^${other}/")
      set(why "src/${other} lies above src/${LAYER}")
    endif()
  endforeach()
  if(quoted AND included MATCHES "(^|/)\\.\\./")
    get_filename_component(target "${fileDir}/${included}" ABSOLUTE)
    string(FIND "${target}/" "${LAYER_DIR}/" at)
    if(NOT at EQUAL 0)
      set(why "the path leaves src/${LAYER}")
    endif()
  endif()
  if(included MATCHES "^Qt([A-Za-z]+)/")
    if(NOT CMAKE_MATCH_1 IN_LIST QT_MODULES)
      set(why "src/${LAYER} links no Qt${CMAKE_MATCH_1}")
    endif()
  elseif(NOT quoted AND included MATCHES "^Q[A-Za-z0-9]+$")
    set(known FALSE)
    foreach(module IN LISTS QT_MODULES)
      if(EXISTS "${QT_ROOT}/Qt${module}/${included}")
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      set(why "no module src/${LAYER} links has it")
    endif()
  endif()
  set(why "${why}" PARENT_SCOPE)
endfunction()

include_problems("${LAYER_DIR}" "src/${LAYER}" judge_layer_include found)
include_check_done("${found}" "src/${LAYER} includes what lies above it"
  "src/${LAYER} includes nothing above it.")

# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DGUI_DIR=src/gui [-DTOP=app] [-DSTAMP=<file>] -P CheckFeatureIncludes.cmake
# The feature folders of the windows (every folder of GUI_DIR but TOP and common) point at
# gui/common and the core, never at each other, and gui/common points at none of them: only
# TOP, the application folder, knows every window. Fails, naming each line, when a file
# includes another feature folder, by its root ("gui/burn/...") or by a relative path.
# Writes STAMP when all is well, so that the build runs it again only on a change.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../IncludeProblems.cmake)
if(NOT TOP)
  set(TOP app)
endif()
if(NOT IS_DIRECTORY "${GUI_DIR}")
  message(FATAL_ERROR "No folder \"${GUI_DIR}\".")
endif()
get_filename_component(GUI_DIR "${GUI_DIR}" ABSOLUTE)

file(GLOB children RELATIVE "${GUI_DIR}" "${GUI_DIR}/*")
set(folders "")
foreach(child IN LISTS children)
  if(IS_DIRECTORY "${GUI_DIR}/${child}")
    list(APPEND folders "${child}")
  endif()
endforeach()

# The folder of GUI_DIR that an include names, or "" when it names none.
function(included_folder include fileDir quoted out)
  set(folder "")
  if(include MATCHES "^gui/([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  elseif(quoted)
    get_filename_component(target "${fileDir}/${include}" ABSOLUTE)
    string(FIND "${target}" "${GUI_DIR}/" at)
    if(at EQUAL 0 AND EXISTS "${target}")
      file(RELATIVE_PATH inside "${GUI_DIR}" "${target}")
      if(inside MATCHES "^([^/]+)/")
        set(folder "${CMAKE_MATCH_1}")
      endif()
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# An include of another feature folder, judged for the folder being walked.
function(judge_feature_include included fileDir quoted)
  included_folder("${included}" "${fileDir}" ${quoted} target)
  set(why "")
  if(target STREQUAL "" OR target STREQUAL folder OR target STREQUAL "common")
  elseif(folder STREQUAL "common")
    set(why "gui/common lies below every feature folder")
  elseif(target STREQUAL TOP)
    set(why "gui/${TOP} lies above every feature folder")
  else()
    set(why "gui/${target} is another feature folder")
  endif()
  set(why "${why}" PARENT_SCOPE)
endfunction()

set(found "")
foreach(folder IN LISTS folders)
  if(NOT folder STREQUAL TOP)
    include_problems("${GUI_DIR}/${folder}" "gui/${folder}" judge_feature_include inFolder)
    string(APPEND found "${inFolder}")
  endif()
endforeach()
include_check_done("${found}" "A feature folder of the windows includes another; only gui/${TOP} may"
  "No feature folder of gui includes another.")

# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE_DIR=<folder> -P CheckDialogSeam.cmake
# Fails, naming each line, when a source file under SOURCE_DIR uses QMessageBox::,
# QFileDialog:: or QInputDialog:: anywhere but in gui/common/DialogSeam.cpp: a raw dialog there would wait
# for a person and block the GUI tests.
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder \"${SOURCE_DIR}\".")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(found "")
foreach(relative IN LISTS sources)
  if(relative STREQUAL "gui/common/DialogSeam.cpp")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${relative}" lines REGEX "Q(MessageBox|FileDialog|InputDialog)::")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REPLACE "\\;" ";" line "${line}")
    string(APPEND found "  ${relative}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Raw dialogs outside gui/common/DialogSeam.cpp; use DialogSeam:\n${found}")
endif()
message(STATUS "Every message box and file dialog goes through the dialog seam.")

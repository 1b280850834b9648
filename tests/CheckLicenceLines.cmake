# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<folder> -DFOLDERS=<a;b;...> [-DSKIP=<regex>] -P CheckLicenceLines.cmake
# Fails, naming each file, when a source file (C++, CMake, shell, Python) below ROOT/<folder>
# lacks "SPDX-License-Identifier: GPL-3.0-or-later" among its first three lines, so that a new
# file cannot leave the licence out. Paths relative to ROOT matching SKIP are not looked at.
set(missing "")
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    message(FATAL_ERROR "No folder \"${ROOT}/${folder}\".")
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h"
       "${ROOT}/${folder}/*.cmake" "${ROOT}/${folder}/CMakeLists.txt" "${ROOT}/${folder}/*.sh"
       "${ROOT}/${folder}/*.py" "${ROOT}/${folder}/rules")
  foreach(relative IN LISTS files)
    if(DEFINED SKIP AND NOT SKIP STREQUAL "" AND relative MATCHES "${SKIP}")
      continue()
    endif()
    file(STRINGS "${ROOT}/${relative}" head LIMIT_COUNT 3)
    if(NOT head MATCHES "SPDX-License-Identifier: GPL-3\\.0-or-later")
      string(APPEND missing "  ${relative}\n")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "No SPDX-License-Identifier line among the first three lines of:\n${missing}")
endif()
message(STATUS "Every source file names its licence.")

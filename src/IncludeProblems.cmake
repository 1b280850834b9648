# SPDX-License-Identifier: GPL-3.0-or-later
# The walk the include checks share: every #include line of the .cpp and .h files below a
# folder, judged by a function of the check's own.
include_guard(GLOBAL)

# include_problems(DIR SHOWN JUDGE OUT): calls JUDGE(included fileDir quoted) for each include
# of a file below DIR; JUDGE sets `why` in its caller's scope when the include is wrong. OUT
# gets one line a wrong include, "  SHOWN/<file>: <line> (<why>)".
function(include_problems dir shown judge out)
  file(GLOB_RECURSE files RELATIVE "${dir}" "${dir}/*.cpp" "${dir}/*.h")
  set(found "")
  foreach(relative IN LISTS files)
    set(file "${dir}/${relative}")
    get_filename_component(fileDir "${file}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted FALSE)
      if(CMAKE_MATCH_1 STREQUAL "\"")
        set(quoted TRUE)
      endif()
      set(why "")
      cmake_language(CALL ${judge} "${CMAKE_MATCH_2}" "${fileDir}" ${quoted})
      if(why)
        string(STRIP "${line}" line)
        string(APPEND found "  ${shown}/${relative}: ${line} (${why})\n")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# include_check_done(FOUND HEADING PASSED): fails with HEADING and the lines FOUND when there
# are any; otherwise writes PASSED to STAMP (when given), so that the build runs the check
# again only on a change.
function(include_check_done found heading passed)
  if(found)
    message(FATAL_ERROR "${heading}:\n${found}")
  endif()
  if(STAMP)
    file(WRITE "${STAMP}" "${passed}\n")
  endif()
endfunction()

# The build's program folder holds the two programs and the sample files, nothing else:
# every other executable (tests, benchmarks) is built in its own folder of the build tree.
# The list written here names every executable target, also those added later, so that a
# test can check where each one lands. Executables that older builds left among the
# programs are removed.
set(VEXMIRE_PROGRAMS vexmire-cli vexmire-commander)

function(vexmire_executable_targets directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    vexmire_executable_targets(${subdirectory} more)
    list(APPEND found ${more})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

vexmire_executable_targets(${PROJECT_SOURCE_DIR} vexmire_all_executables)
set(vexmire_executable_lines "")
foreach(target IN LISTS vexmire_all_executables)
  string(APPEND vexmire_executable_lines "${target}\t$<TARGET_FILE:${target}>\n")
  get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT target IN_LIST VEXMIRE_PROGRAMS AND output AND NOT output STREQUAL VEXMIRE_PROGRAM_FOLDER_DIR)
    file(REMOVE ${VEXMIRE_PROGRAM_FOLDER_DIR}/${target})
  endif()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/executables.txt CONTENT "${vexmire_executable_lines}")

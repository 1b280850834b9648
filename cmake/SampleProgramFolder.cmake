# Copies the sample program folder (examples/program-folder) beside the executables at
# build time, file by file, never over a file that is already there: a user's own master
# list or modules in the build's program folder are kept.
set(VEXMIRE_SAMPLE_SOURCE ${PROJECT_SOURCE_DIR}/examples/program-folder)
set(VEXMIRE_PROGRAM_FOLDER_DIR ${CMAKE_BINARY_DIR}/bin)
add_custom_target(vexmire_sample_program_folder ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${VEXMIRE_SAMPLE_SOURCE} -DDEST=${VEXMIRE_PROGRAM_FOLDER_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMENT "Placing the sample program folder beside the executables")

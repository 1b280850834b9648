# cmake -DSOURCE=dir -DDEST=dir -P CopyMissing.cmake: copies each file of SOURCE into DEST
# unless DEST already has a file of that relative path.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(relative IN LISTS files)
  if(NOT EXISTS ${DEST}/${relative})
    get_filename_component(folder ${DEST}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY ${SOURCE}/${relative} DESTINATION ${folder})
  endif()
endforeach()

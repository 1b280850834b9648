# What `cmake --install` puts where (GNUInstallDirs): the two programs, the sample program
# folder that a first start copies into the user's data folder, the desktop entry, the icon,
# the MIME type of definitions, the AppStream metainfo, the man pages and the bash completion.
set(VEXMIRE_PACKAGE_NAME vexmire-commander)
set(VEXMIRE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VEXMIRE_APP_ID org.vexmire.commander)

install(TARGETS vexmire-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Made from the table of commands (src/cli/CMakeLists.txt).
install(FILES ${CMAKE_BINARY_DIR}/completion/vexmire-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(VEXMIRE_BUILD_GUI)
  install(TARGETS vexmire-commander RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The programs look for it relative to their own folder (src/core/app/CMakeLists.txt).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/program-folder
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${VEXMIRE_PACKAGE_NAME})

install(FILES ${VEXMIRE_PACKAGING_DIR}/${VEXMIRE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VEXMIRE_PACKAGING_DIR}/vexmire-commander-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${VEXMIRE_PACKAGE_NAME}.xml)
configure_file(${VEXMIRE_PACKAGING_DIR}/${VEXMIRE_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${VEXMIRE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VEXMIRE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The documents of the package: the copyright and the changelog are debian/'s (the one source
# of both), the changelog compressed beside the copyright as Debian wants it, without a name
# or a time in the gzip header.
set(VEXMIRE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VEXMIRE_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VEXMIRE_DOC_DIR})
find_program(VEXMIRE_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${VEXMIRE_GZIP} -9 -n -c ${VEXMIRE_CHANGELOG} > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${VEXMIRE_CHANGELOG})
add_custom_target(vexmire_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${VEXMIRE_DOC_DIR})

# The icon: the drawing, and the pixel sizes that menus ask for, rendered from it with
# rsvg-convert (Debian: librsvg2-bin).
set(VEXMIRE_ICON_SVG ${VEXMIRE_PACKAGING_DIR}/vexmire-commander.svg)
install(FILES ${VEXMIRE_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The icon of a .vxn file, under the name the MIME type gives it.
set(VEXMIRE_MIME_ICON_SVG ${VEXMIRE_PACKAGING_DIR}/application-x-vexmire-definition.svg)
install(FILES ${VEXMIRE_MIME_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
include(${CMAKE_CURRENT_LIST_DIR}/RenderIcon.cmake)
if(VEXMIRE_RSVG_CONVERT)
  set(icons)
  foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/vexmire-commander.png)
    vexmire_render_icon(${VEXMIRE_ICON_SVG} ${size} ${png})
    set(mime_png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/application-x-vexmire-definition.png)
    vexmire_render_icon(${VEXMIRE_MIME_ICON_SVG} ${size} ${mime_png})
    list(APPEND icons ${png} ${mime_png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    install(FILES ${mime_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes)
  endforeach()
  add_custom_target(vexmire_icons ALL DEPENDS ${icons})
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin): the icon is installed as SVG only")
endif()

# Man pages from the programs' own --help and --version (help2man), with the sections of
# packaging/man/<program>.h2m (exit status, output, files, environment, examples), dated by
# the changelog and compressed without a time, as Debian wants them. The sanitizer build's
# programs must not fail at exit over a leak report.
find_program(VEXMIRE_HELP2MAN help2man)
if(VEXMIRE_HELP2MAN)
  set(pages)
  foreach(program IN ITEMS vexmire-cli vexmire-commander)
    if(NOT TARGET ${program})
      continue()
    endif()
    if(program STREQUAL "vexmire-cli")
      set(summary "prepare the storage card of a Vexmire game device from scripts")
    else()
      set(summary "keep game lists and burn them onto the storage card of a Vexmire game device")
    endif()
    set(page ${CMAKE_BINARY_DIR}/packaging/man/${program}.1)
    set(include ${VEXMIRE_PACKAGING_DIR}/man/${program}.h2m)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 SOURCE_DATE_EPOCH=${VEXMIRE_RELEASE_EPOCH}
              QT_QPA_PLATFORM=offscreen
              ${VEXMIRE_HELP2MAN} --no-info --no-discard-stderr --name=${summary} --include=${include}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${VEXMIRE_GZIP} -9 -n -f ${page}
      DEPENDS ${program} ${include} VERBATIM)
    list(APPEND pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(vexmire_man_pages ALL DEPENDS ${pages})
else()
  message(WARNING "help2man not found: no man pages are made")
endif()

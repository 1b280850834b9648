# `cpack -G DEB` in the build folder: a Debian package of the installed tree, its
# dependencies worked out by dpkg-shlibdeps from the programs' libraries.
set(CPACK_PACKAGE_NAME ${VEXMIRE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vexmire Commander developers")
set(CPACK_PACKAGE_CONTACT "Vexmire Commander developers <developers@vexmire.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare the storage card of a Vexmire game device")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexmire Commander keeps definitions, ordered lists of games with their ROM
images, manuals and modules, and burns them onto the storage card of a
Vexmire game device: it writes the device's menu file and rebuilds the
card's folders. vexmire-cli does the same from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows ask for fonts by name; these metric-compatible ones stand in for them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

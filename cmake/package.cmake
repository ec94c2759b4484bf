# The Debian package: `cpack -G DEB` in the build directory makes quillmark_VERSION_ARCH.deb from
# the install rules, with the run-time dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(QM_PACKAGE_MAINTAINER "Quillmark developers <quillmark@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${QM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode browser that prints text files")
set(CPACK_PACKAGE_DESCRIPTION
    "quillmark shows a directory as a grid of file names on an 80x25 text
screen: move with the keys or the mouse, mark files, view them, and print
them with page headers, line numbers, page ranges, a control-character
filter, box-character translation and the printer's own control codes,
through CUPS, a device, a file or a command. It also copies, moves, deletes
and renames files. qmcl prints one file from the command line with the
settings quillmark stored.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups is opened with dlopen when a CUPS route is first used: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The staged files made ready for Debian: manual pages compressed, a lintian override.
set(CPACK_QM_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake)
include(CPack)

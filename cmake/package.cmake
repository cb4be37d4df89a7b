# Packages made from the install rules (cmake/install.cmake): a Debian package from the Linux
# build; a portable zip and a per-user installer from the Windows cross build. `cpack` makes the
# first two, the `installer` target the third; all go to <build>/packages.

set(CPACK_PACKAGE_NAME ${QORVI_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "halvenro.com")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://music.halvenro.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Qorvi music community")
set(CPACK_PACKAGE_DESCRIPTION
    "One dark, frameless window showing the Qorvi music community (Qorvi音乐社区),\n\
with a tray icon that shows and hides it while the music keeps playing.\n\
The site's login is kept across restarts.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(QORVI_WINDOWS_PACKAGE qorvi-${PROJECT_VERSION}-windows-x64)
  set(CPACK_PACKAGE_FILE_NAME ${QORVI_WINDOWS_PACKAGE})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "halvenro.com <desktop@halvenro.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends comes from the libraries the executable links, as dpkg-shlibdeps reads them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

if(NOT WIN32)
  return()
endif()

# The installer is compiled on the build machine by makensis, from the same stripped files the
# zip holds. The target exists only where makensis does, so the plain cross build needs no NSIS.
find_program(QORVI_MAKENSIS makensis)
if(QORVI_MAKENSIS)
  set(stage ${CMAKE_BINARY_DIR}/installer-stage)
  set(script ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi)
  set(setup ${CPACK_PACKAGE_DIRECTORY}/${QORVI_WINDOWS_PACKAGE}-setup.exe)
  add_custom_command(
    OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
    COMMAND ${QORVI_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DSTAGE=${stage} -DICON=${CMAKE_SOURCE_DIR}/icons/icon.ico -DOUTFILE=${setup} ${script}
    DEPENDS qorvi ${script} ${CMAKE_SOURCE_DIR}/icons/icon.ico
    COMMENT "Compiling the Windows installer"
    VERBATIM)
  add_custom_target(installer DEPENDS ${setup})
endif()

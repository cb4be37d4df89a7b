# Packages made from the install rules (cmake/install.cmake), into <build>/packages: from the
# Linux build a Debian package, made by `cpack`; from the Windows cross build a portable zip and a
# per-user installer, made by the `windows_packages` target.

set(QORVI_PACKAGES_DIR ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  # Both come from one stripped install, so the zip and the installer carry the same bytes. The
  # installer is compiled on the build machine by makensis; the target exists only where
  # makensis does, so the plain cross build needs no NSIS.
  find_program(QORVI_MAKENSIS makensis)
  if(NOT QORVI_MAKENSIS)
    return()
  endif()
  set(name qorvi-${PROJECT_VERSION}-windows-x64)
  set(stage ${CMAKE_BINARY_DIR}/package-stage)
  set(script ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi)
  set(zip ${QORVI_PACKAGES_DIR}/${name}.zip)
  set(setup ${QORVI_PACKAGES_DIR}/${name}-setup.exe)
  add_custom_command(
    OUTPUT ${zip} ${setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage}/${name} --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QORVI_PACKAGES_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
    COMMAND ${QORVI_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DSTAGE=${stage}/${name} -DICON=${CMAKE_SOURCE_DIR}/icons/icon.ico -DOUTFILE=${setup}
            ${script}
    DEPENDS qorvi ${script} ${CMAKE_SOURCE_DIR}/icons/icon.ico
    COMMENT "Making the portable zip and the installer"
    VERBATIM)
  add_custom_target(windows_packages DEPENDS ${zip} ${setup})
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QORVI_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "halvenro.com")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://music.halvenro.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Qorvi music community")
set(CPACK_PACKAGE_DESCRIPTION
    "One dark, frameless window showing the Qorvi music community (Qorvi音乐社区),\n\
with a tray icon that shows and hides it while the music keeps playing.\n\
The site's login is kept across restarts.")
set(CPACK_PACKAGE_DIRECTORY ${QORVI_PACKAGES_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "halvenro.com <desktop@halvenro.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the executable links, as dpkg-shlibdeps reads them, and from
# what the web engine plays music with: GStreamer's plugins, which no library scan finds. The
# engine's package depends on base and good alone, with which AAC (what music services stream
# most) plays nowhere and nothing plays through Media Source Extensions. Measured in the program
# against every format of tests/e2e/test_audio.py, each package brings:
#   base  the Ogg demuxer, the Opus and Vorbis decoders;
#   good  the MP4 (m4a, fragmented MP4) and WebM demuxers, the MP3 and FLAC decoders, the AAC,
#         MP3 and FLAC parsers;
#   bad   the AAC decoder (faad), in files and through Media Source Extensions, and the Opus
#         parser, without which the engine refuses Opus through Media Source Extensions.
# tools/setup/install-deps.sh installs the same for tools/run.sh and the tests.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad")
# Everything the program itself shows is Chinese; without a font that has its glyphs the desktop
# draws boxes. Recommended, not required: most desktops have one already.
list(APPEND QORVI_DEB_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
# Spelling: the engine checks through Enchant, whose backends here read Hunspell's dictionaries
# (aspell's and hspell's too, which Debian ships for fewer languages). Enchant's own package
# depends on one dictionary, English first; the program asks for the user's languages, so those
# the user installs are used as well.
list(APPEND QORVI_DEB_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
list(JOIN QORVI_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
include(CPack)

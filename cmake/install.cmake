# What `cmake --install` lays down. On Linux the desktop finds the program through its desktop
# entry, the hicolor icon theme and its software metadata, all named by the identifier; the
# Debian package is made from exactly this. The Windows executable is linked statically
# (cmake/toolchain-mingw64.cmake), so it is all the portable zip and the installer carry.

set(QORVI_APP_ID com.halvenro.pc)
set(QORVI_PACKAGE_NAME qorvi-desktop)
# Directories the install creates must be readable by everyone, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS qorvi RUNTIME DESTINATION .)
  return()
endif()
if(NOT QORVI_PLATFORM STREQUAL "gtk")
  return()
endif()

include(GNUInstallDirs)
set(qorvi_linux_dir ${CMAKE_SOURCE_DIR}/packaging/linux)

install(TARGETS qorvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qorvi_linux_dir}/${QORVI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qorvi_linux_dir}/${QORVI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The theme files pictures by their size in pixels; the set's "@2x" picture of the 128 size is
# 256 pixels wide, so it is the theme's 256x256 picture.
foreach(entry "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 picture)
  list(GET entry 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${picture}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${QORVI_APP_ID}.png)
endforeach()

# Debian wants the manual page and the changelog at maximum compression and without the name or
# time stamp gzip would otherwise record, so that rebuilding gives the same bytes.
set(qorvi_compressed)
foreach(text qorvi.1 changelog)
  set(out ${CMAKE_BINARY_DIR}/packaging/${text}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${qorvi_linux_dir}/${text} ${CMAKE_BINARY_DIR}/packaging/${text}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${text}
    DEPENDS ${qorvi_linux_dir}/${text}
    VERBATIM)
  list(APPEND qorvi_compressed ${out})
endforeach()
add_custom_target(qorvi_compressed_docs ALL DEPENDS ${qorvi_compressed})

install(FILES ${CMAKE_BINARY_DIR}/packaging/qorvi.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${qorvi_linux_dir}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QORVI_PACKAGE_NAME})

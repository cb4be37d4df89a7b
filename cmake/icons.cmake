# The two raw RGBA images come from the committed icon set: the window icon from the Windows
# icon file (so both show the same pixels) and the tray icon from the tray source picture.

set(QORVI_ICON_ICO ${CMAKE_SOURCE_DIR}/icons/icon.ico)
set(QORVI_ICON_PNG ${CMAKE_SOURCE_DIR}/icons/icon.png)
set(QORVI_RGBA_TOOL ${CMAKE_SOURCE_DIR}/tools/icons/rgba_source.py)

add_custom_command(
  OUTPUT ${QORVI_GENERATED_DIR}/embedded_images.cpp
  COMMAND ${QORVI_PYTHON} ${QORVI_RGBA_TOOL} --ico ${QORVI_ICON_ICO} --png ${QORVI_ICON_PNG}
          --out ${QORVI_GENERATED_DIR}/embedded_images.cpp
  DEPENDS ${QORVI_RGBA_TOOL} ${QORVI_ICON_ICO} ${QORVI_ICON_PNG}
  COMMENT "Deriving the raw RGBA images from the icon set")

# The title bar's icon font: built from the outlines in tools/icon_font in the three formats the
# page's style sheet names, and compressed into a table of its own beside the page's, so the
# program answers the font's addresses itself and the page's own paths stay as they are. Those
# addresses are read from the built style sheet, so they cannot drift from it.

set(QORVI_ICON_FONT_TOOL ${CMAKE_SOURCE_DIR}/tools/icon_font/make_icon_font.py)
set(QORVI_ICON_FONT_FILES
    ${QORVI_ICON_FONT_DIR}/iconfont.woff2 ${QORVI_ICON_FONT_DIR}/iconfont.woff
    ${QORVI_ICON_FONT_DIR}/iconfont.ttf)

add_custom_command(
  OUTPUT ${QORVI_ICON_FONT_FILES}
  COMMAND ${QORVI_PYTHON} ${QORVI_ICON_FONT_TOOL} --out ${QORVI_ICON_FONT_DIR}
  DEPENDS ${QORVI_ICON_FONT_TOOL}
  COMMENT "Building the icon font")

add_custom_command(
  OUTPUT ${QORVI_GENERATED_DIR}/icon_font_files.cpp
  COMMAND ${QORVI_MAKE_ASSET_TABLE} ${QORVI_ICON_FONT_DIR} ${QORVI_GENERATED_DIR}/icon_font_files.cpp
          --function embedded_icon_font_files --require /iconfont.woff2 --require /iconfont.woff
          --require /iconfont.ttf
  DEPENDS ${qorvi_asset_table_target} ${QORVI_MAKE_ASSET_TABLE} ${QORVI_ICON_FONT_FILES}
  COMMENT "Compressing the icon font into its table")

set(QORVI_ICON_FONT_ADDRESSES_TOOL ${CMAKE_SOURCE_DIR}/tools/icon_font/font_addresses.py)
add_custom_command(
  OUTPUT ${QORVI_GENERATED_DIR}/icon_font_addresses.cpp
  COMMAND ${QORVI_PYTHON} -B ${QORVI_ICON_FONT_ADDRESSES_TOOL} --page ${QORVI_PAGE_DIST}
          --host ${QORVI_ICONFONT_HOST} --out ${QORVI_GENERATED_DIR}/icon_font_addresses.cpp
  DEPENDS ${QORVI_ICON_FONT_ADDRESSES_TOOL} ${QORVI_PAGE_STAMP}
  COMMENT "Reading the icon font's addresses from the built style sheet")

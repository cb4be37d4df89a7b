# Builds the front-end page with its own tool chain and turns the built folder into the embedded
# asset table. Nothing of the page is read from disk at run time.

set(QORVI_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)

file(GLOB_RECURSE QORVI_PAGE_INPUTS CONFIGURE_DEPENDS
     ${QORVI_PAGE_DIR}/src/* ${QORVI_PAGE_DIR}/public/*)
file(GLOB QORVI_PAGE_TOP_INPUTS CONFIGURE_DEPENDS
     ${QORVI_PAGE_DIR}/*.ts ${QORVI_PAGE_DIR}/*.json ${QORVI_PAGE_DIR}/index.html)
list(APPEND QORVI_PAGE_INPUTS ${QORVI_PAGE_TOP_INPUTS})

add_custom_command(
  OUTPUT ${QORVI_PAGE_DIR}/node_modules/.package-lock.json
  COMMAND ${QORVI_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${QORVI_PAGE_DIR}
  DEPENDS ${QORVI_PAGE_DIR}/package-lock.json
  COMMENT "Installing the page's packages")

add_custom_command(
  OUTPUT ${QORVI_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QORVI_COMMUNITY_URL=${QORVI_COMMUNITY_URL}
          QORVI_ICONFONT_HOST=${QORVI_ICONFONT_HOST}
          ${QORVI_NPM} run --silent build -- --outDir ${QORVI_PAGE_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${QORVI_PAGE_STAMP}
  WORKING_DIRECTORY ${QORVI_PAGE_DIR}
  DEPENDS ${QORVI_PAGE_INPUTS} ${QORVI_PAGE_DIR}/node_modules/.package-lock.json
  COMMENT "Building the page")

add_executable(make_asset_table ${CMAKE_SOURCE_DIR}/tools/asset_table/make_asset_table.cpp)
target_link_libraries(make_asset_table PRIVATE PkgConfig::BROTLIENC)

add_custom_command(
  OUTPUT ${QORVI_GENERATED_DIR}/page_assets.cpp
  COMMAND make_asset_table ${QORVI_PAGE_DIST} ${QORVI_GENERATED_DIR}/page_assets.cpp
  DEPENDS make_asset_table ${QORVI_PAGE_STAMP}
  COMMENT "Compressing the page into the asset table")

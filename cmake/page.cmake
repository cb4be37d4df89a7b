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

# The generator runs while building, so it is a program of the machine that builds: in a cross
# build it is made apart, with that machine's compiler, and never run through an emulator.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(qorvi_host_tool_dir ${CMAKE_BINARY_DIR}/host-tools/asset_table)
  set(qorvi_host_tool_args -DCMAKE_BUILD_TYPE=Release)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND qorvi_host_tool_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  ExternalProject_Add(qorvi_host_asset_table
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/asset_table
    BINARY_DIR ${qorvi_host_tool_dir}
    PREFIX ${CMAKE_BINARY_DIR}/host-tools/prefix
    CMAKE_ARGS ${qorvi_host_tool_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${qorvi_host_tool_dir}/make_asset_table)
  set(QORVI_MAKE_ASSET_TABLE ${qorvi_host_tool_dir}/make_asset_table)
  set(qorvi_asset_table_target qorvi_host_asset_table)
else()
  add_executable(make_asset_table ${CMAKE_SOURCE_DIR}/tools/asset_table/make_asset_table.cpp)
  target_link_libraries(make_asset_table PRIVATE PkgConfig::BROTLIENC)
  set(QORVI_MAKE_ASSET_TABLE $<TARGET_FILE:make_asset_table>)
  set(qorvi_asset_table_target make_asset_table)
endif()

add_custom_command(
  OUTPUT ${QORVI_GENERATED_DIR}/page_assets.cpp
  COMMAND ${QORVI_MAKE_ASSET_TABLE} ${QORVI_PAGE_DIST} ${QORVI_GENERATED_DIR}/page_assets.cpp
  DEPENDS ${qorvi_asset_table_target} ${QORVI_MAKE_ASSET_TABLE} ${QORVI_PAGE_STAMP}
  COMMENT "Compressing the page into the asset table")

# Libraries of the Windows cross build, under the same target names the native build gets from
# pkg-config and find_package, so the rest of the tree does not know which build it is in.
# Brotli and PCRE2 have no mingw packages: they are built from Debian's source packages, fetched
# against a private sources list inside the build folder.

include(ExternalProject)

set(QORVI_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
set(QORVI_DEPS_APT ${QORVI_DEPS_DIR}/apt)
set(QORVI_DEBIAN_SOURCE ${CMAKE_SOURCE_DIR}/tools/win/debian-source.sh)
# Imported targets must name folders that exist when the build is generated.
file(MAKE_DIRECTORY ${QORVI_DEPS_DIR}/include ${QORVI_DEPS_DIR}/lib)

set(qorvi_deps_cmake_args
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${QORVI_DEPS_DIR}
  -Wno-dev)
# Third-party code is optimised for size: nothing of it is hot enough to pay for -O2's bulk.
list(APPEND qorvi_deps_cmake_args "-DCMAKE_C_FLAGS_RELEASE=-Os -DNDEBUG")

# Brotli's own install also lays down DLLs and its command-line tool; only the static
# libraries and the headers are taken.
set(qorvi_brotli_libs common dec enc)
set(qorvi_brotli_files)
foreach(part IN LISTS qorvi_brotli_libs)
  list(APPEND qorvi_brotli_files ${QORVI_DEPS_DIR}/lib/libbrotli${part}-static.a)
endforeach()
ExternalProject_Add(qorvi_dep_brotli
  PREFIX ${QORVI_DEPS_DIR}/brotli
  DOWNLOAD_COMMAND ${QORVI_DEBIAN_SOURCE} brotli ${QORVI_DEPS_APT} <SOURCE_DIR>
  CMAKE_ARGS ${qorvi_deps_cmake_args} -DBROTLI_DISABLE_TESTS=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
                --target brotlicommon-static brotlidec-static brotlienc-static
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_directory <SOURCE_DIR>/c/include ${QORVI_DEPS_DIR}/include
  COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libbrotlicommon-static.a
          <BINARY_DIR>/libbrotlidec-static.a <BINARY_DIR>/libbrotlienc-static.a ${QORVI_DEPS_DIR}/lib
  BUILD_BYPRODUCTS ${qorvi_brotli_files})

# UTF with Unicode properties, so "\w" takes letters of every script; 8-bit code units only.
ExternalProject_Add(qorvi_dep_pcre2
  PREFIX ${QORVI_DEPS_DIR}/pcre2
  DOWNLOAD_COMMAND ${QORVI_DEBIAN_SOURCE} pcre2 ${QORVI_DEPS_APT} <SOURCE_DIR>
  CMAKE_ARGS ${qorvi_deps_cmake_args}
             -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON
             -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF
             -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=OFF
             -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SHOW_REPORT=OFF
  BUILD_BYPRODUCTS ${QORVI_DEPS_DIR}/lib/libpcre2-8.a)

function(qorvi_imported_static name file dependency)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${file}
    INTERFACE_INCLUDE_DIRECTORIES ${QORVI_DEPS_DIR}/include)
  add_dependencies(${name} ${dependency})
endfunction()

qorvi_imported_static(qorvi_brotlicommon ${QORVI_DEPS_DIR}/lib/libbrotlicommon-static.a qorvi_dep_brotli)
qorvi_imported_static(PkgConfig::BROTLIDEC ${QORVI_DEPS_DIR}/lib/libbrotlidec-static.a qorvi_dep_brotli)
qorvi_imported_static(PkgConfig::BROTLIENC ${QORVI_DEPS_DIR}/lib/libbrotlienc-static.a qorvi_dep_brotli)
set_target_properties(PkgConfig::BROTLIDEC PkgConfig::BROTLIENC PROPERTIES
  INTERFACE_LINK_LIBRARIES qorvi_brotlicommon)
qorvi_imported_static(PkgConfig::PCRE2 ${QORVI_DEPS_DIR}/lib/libpcre2-8.a qorvi_dep_pcre2)
# Without it the header declares every function as imported from a DLL.
set_target_properties(PkgConfig::PCRE2 PROPERTIES INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

# Header-only; copied so the cross compiler never sees the host's /usr/include.
find_path(QORVI_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
file(COPY ${QORVI_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${QORVI_DEPS_DIR}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${QORVI_DEPS_DIR}/include)

# GoogleTest from Debian's source package, built by this tree; find_package(GTest) then finds
# the targets it made.
if(QORVI_BUILD_TESTS)
  set(QORVI_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QORVI_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(qorvi_gtest_config ${CMAKE_BINARY_DIR}/gtest-config)
  file(WRITE ${qorvi_gtest_config}/GTestConfig.cmake
       "# GTest::gtest and GTest::gtest_main come from the googletest subfolder of this build.\n")
  set(GTest_DIR ${qorvi_gtest_config} CACHE PATH "" FORCE)
endif()

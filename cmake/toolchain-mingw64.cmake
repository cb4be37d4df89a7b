# Cross build for Windows x86-64 with Debian's mingw-w64 (posix threads, for std::thread).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QORVI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QORVI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORVI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QORVI_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${QORVI_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QORVI_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QORVI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 at -O3 reports a false -Wrestrict inside std::string concatenation (GCC bug 105651),
# and warnings are errors here.
# The platform's own default for Release is -O3, hence a cache entry, which it does not override.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

# No mingw runtime DLL has to travel with the executables, here or under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Executables the build runs (the asset-table generator) and the tests run under Wine.
get_filename_component(QORVI_TOOLCHAIN_DIR ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
set(QORVI_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${QORVI_TOOLCHAIN_DIR}/../tools/win/wine-run.sh --prefix ${QORVI_WINEPREFIX})

# Size of the executable: every function and datum in a section of its own, so the linker keeps
# only what is reached. Passed on to the libraries built from source with this file.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--gc-sections")

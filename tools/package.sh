#!/usr/bin/env bash
# Builds the packages into build-pkg/packages and prints their paths:
#   the Debian package of the Linux program, and the portable zip and per-user installer of the
#   Windows program.
#   tools/package.sh [--test]     --test: then checks them (tests/packaging/test_packages.py)
# Installs what it needs with apt-get (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=false
case "${1:-}" in
  --test) run_tests=true ;;
  "") ;;
  *) echo "usage: tools/package.sh [--test]" >&2; exit 2 ;;
esac

if $run_tests; then
  # The installer is tried under Wine; the package's Depends play music in the program on the
  # test desktop.
  tools/setup/install-deps.sh --package --wine --tests
else
  tools/setup/install-deps.sh --package
fi
out="$PWD/build-pkg/packages"
linux=build-pkg/linux
# Packages of an earlier version would otherwise be taken along.
rm -rf "$out" "$linux/packages" build-win/packages
mkdir -p "$out"

# The Linux program as users get it: the real community address, no tests, and the hardening
# flags Debian builds its own packages with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$linux" -j"$(nproc)"
cpack --config "$linux/CPackConfig.cmake"
cp "$linux"/packages/*.deb "$out/"

# The Windows program: build-windows.sh reuses build-win when it is there (CI has just built and
# tested it), so this costs little then. The zip and the installer are made from one install.
tools/build-windows.sh --no-tests
cmake --build build-win --target windows_packages
cp build-win/packages/*.zip build-win/packages/*-setup.exe "$out/"

echo "Packages:"
ls -1 "$out"/* | sed 's/^/  /'

# Wine and the PE reader the tests use came with the Windows build's dependencies. Music is tried
# in the program built for the tests' loopback site: the tests' own build when it is one (CI has
# just built it), else one made here.
if $run_tests; then
  site_build=build
  if ! grep -qx 'QORVI_COMMUNITY_URL:STRING=http://127.0.0.1:47831' "$site_build/CMakeCache.txt" \
       2>/dev/null; then
    site_build=build-pkg/site
    cmake -S . -B "$site_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_BUILD_TESTS=OFF \
      -DQORVI_COMMUNITY_URL=http://127.0.0.1:47831 -DQORVI_ICONFONT_HOST=127.0.0.1:47832
  fi
  cmake --build "$site_build" -j"$(nproc)" --target qorvi
  QORVI_PACKAGES="$out" QORVI_WORK_DIR="$PWD/build-pkg/test" \
    QORVI_BIN="$PWD/$site_build/shell/qorvi" \
    /usr/bin/python3 -m unittest -v tests/packaging/test_packages.py
fi

#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine. Safe to run again.
set -euo pipefail

# The icon font is built with fontTools (its woff2 needs Brotli's Python module), on Linux and in
# the Windows cross build alike. What the program needs to run besides its libraries, as its
# Debian package names them (cmake/package.cmake): the GStreamer plugins that play every format
# a music site serves, and a font with Chinese glyphs for its own text.
packages=(
  build-essential cmake pkg-config
  libbrotli-dev libpcre2-dev nlohmann-json3-dev googletest libgtest-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libdbusmenu-glib-dev
  python3 python3-fonttools python3-brotli
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  fonts-wqy-microhei
)
for option in "$@"; do
  case "$option" in
    # What the tests need besides: a private display with a window manager, a D-Bus session,
    # input, screenshots, tray hosts, a sound server for real playback, ffmpeg to encode the
    # songs the site serves, a font for the pages' text, clang with libFuzzer for the fuzz
    # targets, and what the latency benchmark's network is made of, which a test checks: dnslib
    # for its delaying name server, dnsmasq for its caching resolver, h2 for its site's HTTP/2.
    # For the Wayland desktop: GNOME's compositor, PipeWire with its session manager for the
    # screen cast, the reader of its frames, and the toolkit's bindings for the other window the
    # tests open. The English dictionary the spell checker's test underlines a misspelling with.
    --tests)
      packages+=(xvfb xauth openbox dbus dbus-x11 xdotool x11-utils imagemagick fonts-dejavu-core
                 python3-gi gir1.2-glib-2.0 trayer pulseaudio ffmpeg python3-dnslib dnsmasq-base
                 python3-h2
                 mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
                 gir1.2-gtk-3.0
                 clang-14 libclang-rt-14-dev
                 hunspell-en-us) ;;
    # The Windows cross build: compilers, Debian's sources of the libraries it compiles, and a
    # reader of its resources. Building needs no Wine.
    --windows)
      packages+=(ninja-build dpkg-dev xz-utils g++-mingw-w64-x86-64-posix
                 binutils-mingw-w64-x86-64 python3 python3-pefile) ;;
    # Wine, which runs the Windows program's tests and the installer's.
    --wine)
      packages+=(wine wine64) ;;
    # Packaging: the Debian package with its dependency scan and checker, the validators of the
    # desktop entry and the software metadata, the Windows installer compiler, the portable zip.
    --package)
      packages+=(dpkg-dev fakeroot file lintian desktop-file-utils appstream nsis zip unzip) ;;
    # The benchmarks: Google Benchmark, valgrind to count instructions, and Chromium, the
    # peer a user would run the site in instead; for the benchmark under a set round trip,
    # dnslib for its delaying name server, dnsmasq (only the program, no service) for the
    # caching resolver a desktop has, h2 for its site's HTTP/2, and openssl for its test
    # certificates.
    --bench)
      packages+=(libbenchmark-dev valgrind chromium python3-dnslib dnsmasq-base python3-h2
                 openssl) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The page is built with Node.js; the machine's own one is used when present.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ "${#missing[@]}" -gt 0 ]; then
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

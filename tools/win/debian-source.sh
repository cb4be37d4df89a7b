#!/usr/bin/env bash
# Fetches and unpacks one Debian source package for the cross build, against a sources list of
# its own so the machine's apt configuration and package lists stay untouched:
#   debian-source.sh <package> <state folder> <destination folder>
# The archive host is the one this machine's apt already reaches; the release is this machine's.
set -euo pipefail

package="$1"
state="$(realpath -m "$2")"
dest="$(realpath -m "$3")"

release="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
mirror="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null \
  | grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -n 1 | tr -d ' ' || true)"
mirror="${mirror:-http://deb.debian.org/debian}"

mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/work"
# Both packages of a parallel build share the lists, and apt allows one user of them at a time.
exec 9>"$state/lock"
flock 9
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] ${mirror%/} $release main" >"$state/sources.list"
apt_options=(
  -o "Dir::Etc::sourcelist=$state/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
  -o "APT::Sandbox::User=$(id -un)" -qq
)
# One list download serves every package of this build folder.
[ -n "$(ls "$state/lists" | grep -i sources || true)" ] || apt-get "${apt_options[@]}" update

work="$state/work/$package"
rm -rf "$work" && mkdir -p "$work"
log="$state/$package.log"
(cd "$work" && apt-get "${apt_options[@]}" source "$package" >"$log" 2>&1) \
  || { cat "$log" >&2; echo "apt-get source $package failed" >&2; exit 1; }
unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
[ -n "$unpacked" ] || { echo "apt-get source $package unpacked nothing" >&2; exit 1; }
rm -rf "$dest" && mkdir -p "$(dirname "$dest")"
mv "$unpacked" "$dest"
rm -rf "$work"

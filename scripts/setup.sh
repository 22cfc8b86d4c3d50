#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, skipping
# whatever is already present. Both README commands and CI call it.
# With --fuzz (or VESSA_FUZZ=1) it also installs clang and libFuzzer, which
# only scripts/fuzz.sh needs.
set -euo pipefail

fuzz="${VESSA_FUZZ:-0}"
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    *) echo "usage: setup.sh [--fuzz]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libcli11-dev
  # the window icons are SVG, drawn by Qt's SVG plugin
  libqt6svg6
  # the rate viewer's chart; Qt Charts' CMake package needs Qt OpenGL's, which
  # Debian 12 ships apart and qt6-charts-dev does not pull in
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  clang-format clang-tidy git
  # the Debian package: dpkg-shlibdeps finds its dependencies; man checks the page
  dpkg-dev man-db
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
updated=0

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  if [ "$updated" -eq 0 ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

if [ "$fuzz" = 1 ]; then
  install_missing clang
  # libFuzzer's runtime must come from the same release as the compiler.
  major="$(clang -dumpversion | cut -d. -f1)"
  install_missing "libfuzzer-${major}-dev"
fi

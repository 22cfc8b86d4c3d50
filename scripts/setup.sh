#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, skipping
# whatever is already present. Both README commands and CI call it. apt's
# output goes to a log file, shown only when apt fails.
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
  # the window icons are SVG, drawn by Qt's SVG plugin; the viewer saves charts as SVG
  libqt6svg6 qt6-svg-dev
  # the rate viewer's chart; Qt Charts' CMake package needs Qt OpenGL's, which
  # Debian 12 ships apart and qt6-charts-dev does not pull in
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  clang-format clang-tidy git
  # the Debian package: dpkg-shlibdeps finds its dependencies; man checks the pages;
  # lintian checks the package and appstreamcli the windows' metainfo
  dpkg-dev man-db lintian appstream
  # the viewer's tests read the text of the PDFs it writes with pdftotext
  poppler-utils
  # bench/io_counts.sh counts what a build reads, writes and syncs
  strace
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
  echo "setup: installing ${missing[*]} (apt's output: $log)"
  if [ "$updated" -eq 0 ]; then
    quietly $sudo apt-get update
    updated=1
  fi
  quietly $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

log="${TMPDIR:-/tmp}/vessa-setup.log"
: >"$log"
# Runs an apt command with its output in the log; when it fails, shows the log
# and stops with its status.
quietly() {
  local status=0
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "setup: '$*' failed with status $status (log: $log)" >&2
    exit "$status"
  fi
}

install_missing "${packages[@]}"

if [ "$fuzz" = 1 ]; then
  install_missing clang
  # libFuzzer's runtime must come from the same release as the compiler.
  major="$(clang -dumpversion | cut -d. -f1)"
  install_missing "libfuzzer-${major}-dev"
fi

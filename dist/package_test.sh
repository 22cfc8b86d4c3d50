#!/usr/bin/env bash
# Packs the built tree as a Debian package and checks it against the install
# rules, with lintian when it is installed (scripts/setup.sh installs it) and
# its AppStream metainfo with appstreamcli; installs it (dpkg -i, when VESSA_INSTALL_PACKAGE=1 and running as
# root) or else unpacks it into a staging root; runs the installed `vessa
# build` on a copy of the examples and starts the installed windows
# offscreen, the viewer on the table just built. Then installs the tree with `cmake --install` into a staging
# prefix, moves it to another folder and runs it from there.
# Usage: package_test.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail
build="$1"
examples="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The profile library's private folder, in Debian's multiarch library folder.
private_lib="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vessa"

# The programs of an installed tree: a table built from the examples with the
# installed template, checked, and the windows still running after a while.
run_installed() {
  local bin="$1" rates="$work/rates-$2"
  cp -r "$examples" "$rates"
  [ ! -e "$rates/vessa.dbf" ] || fail "the examples already hold a table"
  "$bin/vessa" --version | grep -qx "vessa [0-9.]*" || fail "$bin/vessa --version"
  "$bin/vessa" build --quiet "$rates" || fail "$bin/vessa build exited with $?"
  [ -s "$rates/vessa.dbf" ] && [ -s "$rates/vessa.cdx" ] || fail "no table from $bin/vessa build"
  "$bin/vessa" check "$rates/vessa.dbf" >/dev/null || fail "$bin/vessa check"
  local resolved
  resolved="$(ldd "$bin/VessaLauncher" | awk '/libVessaUtility/ {print $3}')"
  [ "$(readlink -f "$resolved")" = "$(readlink -f "$bin/../$private_lib/libVessaUtility.so.1")" ] ||
    fail "$bin/VessaLauncher loads '$resolved'"
  QT_QPA_PLATFORM=offscreen "$bin/VessaView" --help | grep -q "rate table" ||
    fail "$bin/VessaView --help"
  local window status args
  for window in MakeVessa VessaLauncher VessaView; do
    args=()
    if [ "$window" = VessaView ]; then args=("$rates/vessa.dbf"); fi
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$bin/$window" "${args[@]}" >"$work/$window.log" 2>&1 ||
      status=$?
    # 124: still running when the time was up, so it started.
    [ "$status" -eq 124 ] || { cat "$work/$window.log" >&2; fail "$bin/$window ended with $status"; }
  done
  echo "ran: $bin"
}

# The package, and what it holds against what the install rules install.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/package/*.deb)"
cmake --install "$build" --prefix "$work/stage/usr" >/dev/null
(cd "$work/stage" && find . ! -type d | sed 's|^\./|/|' | sort) >"$work/installed.txt"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/packed.txt"
diff -u "$work/installed.txt" "$work/packed.txt" || fail "the package differs from the install rules"
for file in /usr/bin/vessa /usr/bin/MakeVessa /usr/bin/VessaLauncher /usr/bin/VessaView \
            "/usr/$private_lib/libVessaUtility.so.1" \
            /usr/share/vessa/corvels.dbf /usr/share/bash-completion/completions/vessa \
            /usr/share/man/man1/vessa.1.gz /usr/share/man/man1/MakeVessa.1.gz \
            /usr/share/man/man1/VessaView.1.gz /usr/share/man/man1/VessaLauncher.1.gz \
            /usr/share/doc/vessa/copyright /usr/share/doc/vessa/changelog.gz \
            /usr/share/applications/invalid.vessa.MakeVessa.desktop \
            /usr/share/applications/invalid.vessa.VessaLauncher.desktop \
            /usr/share/applications/invalid.vessa.VessaView.desktop \
            /usr/share/metainfo/invalid.vessa.MakeVessa.metainfo.xml \
            /usr/share/metainfo/invalid.vessa.VessaLauncher.metainfo.xml \
            /usr/share/metainfo/invalid.vessa.VessaView.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/makevessa.svg \
            /usr/share/icons/hicolor/scalable/apps/vessalauncher.svg \
            /usr/share/icons/hicolor/scalable/apps/vessaview.svg; do
  grep -qx "$file" "$work/packed.txt" || fail "the package lacks $file"
done
# Every man page is compressed, as gzip -9n leaves it: no name, no time.
for page in "$work"/stage/usr/share/man/man1/*; do
  [[ "$page" == *.gz ]] || fail "$page is not compressed"
  gzip -t "$page" || fail "$page is not whole"
  [ "$(od -An -tu1 -j4 -N4 "$page" | tr -s ' ')" = " 0 0 0 0" ] || fail "$page keeps a time"
done
# Lintian, as Debian checks a package: no error and no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian"; }
  echo "lintian: no error and no warning"
  grep -v 'running with root privileges' "$work/lintian.log" || true
else
  echo "lintian not installed: the package is not checked with it (scripts/setup.sh installs it)"
fi
# The metainfo of each window names its desktop entry, which the package holds.
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (package appstream)"
for metainfo in "$work"/stage/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
  id="$(basename "$metainfo" .metainfo.xml)"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
  [ -f "$work/stage/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id.desktop"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6svg6 libc6 libstdc++6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package: $depends"
done
echo "package: $(basename "$deb"), Depends: $depends"

if [ "${VESSA_INSTALL_PACKAGE:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r vessa >/dev/null || true; rm -rf "$work"' EXIT
  run_installed /usr/bin installed
  for page in vessa MakeVessa VessaView VessaLauncher; do
    man -w "$page" >/dev/null || fail "man $page"
  done
else
  echo "package unpacked into a staging root, not installed (VESSA_INSTALL_PACKAGE=1 as root installs it)"
  dpkg-deb -x "$deb" "$work/root"
  run_installed "$work/root/usr/bin" unpacked
fi

# The shared library: its versioned name and its two entry points.
lib="$work/stage/usr/$private_lib/libVessaUtility.so.1"
readelf -d "$lib" | grep -q 'SONAME.*\[libVessaUtility\.so\.1\]' || fail "SONAME of $lib"
cmake -DLIBRARY="$lib" -DNM=nm -P "$(dirname "$0")/../launcher/VessaUtility/check_exports.cmake" ||
  fail "the library's exports"
readelf -d "$work/stage/usr/bin/VessaLauncher" | grep -Fq "[\$ORIGIN/../$private_lib]" ||
  fail "the launcher's run path"

# The installed tree moved elsewhere still runs on its own files.
mv "$work/stage/usr" "$work/moved"
run_installed "$work/moved/bin" moved

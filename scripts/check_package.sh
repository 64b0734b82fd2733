#!/usr/bin/env bash
# Checks the Debian package of a build: makes it with cpack, looks at its
# contents and control data, unpacks it into a scratch root and runs both
# programs from there (--version, --help, and the catalogue started for a
# moment on the offscreen platform), builds a program that embeds the
# driver from the installed headers and pkg-config file, validates the desktop entry and the
# AppStream metainfo, and runs lintian where it is installed.
#   bash scripts/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/sarnovax_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb"

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents"
id=org.sarnovax.Sarnovax
for path in /usr/bin/SARNOVAX /usr/bin/zvl \
            /usr/lib/libtsrun_core.so.1 /usr/lib/libtsrun_window.so.1 /usr/lib/libTSZVL32.so.1 \
            /usr/include/sarnovax/zarvelin.h /usr/include/sarnovax/tsrun.h \
            /usr/lib/pkgconfig/sarnovax.pc /usr/lib/cmake/Sarnovax/SarnovaxConfig.cmake \
            /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/$id.svg \
            /usr/share/icons/hicolor/16x16/apps/$id.png /usr/share/icons/hicolor/256x256/apps/$id.png \
            /usr/share/man/man1/SARNOVAX.1.gz /usr/share/man/man1/zvl.1.gz; do
  grep -qx -- "$path" "$work/contents" || grep -q -- "^$path " "$work/contents" || fail "missing from the package: $path"
done
depends=$(dpkg-deb --field "$deb" Depends)
case "$depends" in *libqt6widgets6*) ;; *) fail "Depends lacks Qt Widgets: $depends" ;; esac

root="$work/root"
dpkg-deb -x "$deb" "$root"
for lib in libtsrun_core libtsrun_window libTSZVL32; do
  soname=$(objdump -p "$root/usr/lib/$lib.so.1" | awk '/SONAME/ {print $2}')
  [ "$soname" = "$lib.so.1" ] || fail "$lib has SONAME '$soname'"
done
# The programs find their libraries through their own RPATH.
run() { env -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM "$@"; }
v=$(run "$root/usr/bin/SARNOVAX" --version) || fail "SARNOVAX --version failed"
[[ "$v" =~ ^SARNOVAX\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "SARNOVAX --version said: $v"
run "$root/usr/bin/SARNOVAX" --help | grep -q -- "--data" || fail "SARNOVAX --help lacks --data"
v=$(run "$root/usr/bin/zvl" --version) || fail "zvl --version failed"
[[ "$v" =~ ^zvl\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "zvl --version said: $v"
run "$root/usr/bin/zvl" --help | grep -q "usage: zvl" || fail "zvl --help"
# A program that embeds the driver builds from the installed headers and
# pkg-config file alone.
cat > "$work/embed.cpp" <<'CPP'
#include <zarvelin.h>
#include <tsrun.h>
int main() { return Tes_StringStackDepth() == 0 ? 0 : 1; }
CPP
flags=$(PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" pkg-config --cflags --libs sarnovax) || fail "pkg-config sarnovax"
include=$(PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" pkg-config --variable=includedir sarnovax)
[ "$(realpath "$include")" = "$root/usr/include/sarnovax" ] || fail "pkg-config includedir is $include"
g++ -std=c++20 "$work/embed.cpp" -o "$work/embed" $flags -Wl,-rpath,"$root/usr/lib" || fail "embedding program"
env -u LD_LIBRARY_PATH "$work/embed" || fail "embedding program run"

mkdir -p "$work/data" "$work/config"
status=0
timeout 2 env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen SARNOVAX_CONFIG_DIR="$work/config" \
  "$root/usr/bin/SARNOVAX" --data "$work/data" > "$work/run.log" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$work/run.log"; fail "the installed catalogue did not keep running (status $status)"; }

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" > "$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "AppStream metainfo"; }
fi
if command -v lintian > /dev/null; then
  lintian --fail-on error --suppress-tags "$(tr '\n' , < "$(dirname "$0")/lintian-accepted.txt")" "$deb" ||
    fail "lintian"
fi
echo "check_package: $(basename "$deb") sound"

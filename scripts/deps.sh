#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# once: packages already present are left alone, and nothing is fetched when
# all are there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev libglx-dev fonts-liberation xvfb xauth poppler-utils
  openbox xdotool x11-utils x11-apps imagemagick python3
  libsqlite3-dev sqlite3 liblmdb-dev libarchive-dev valgrind
  librsvg2-bin appstream desktop-file-utils qt6-l10n-tools qt6-translations-l10n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

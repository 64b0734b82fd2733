#!/usr/bin/env bash
# Installs what is missing, builds the catalogue and starts it on the data
# files in ./data of the checkout (--data; without it the catalogue opens the
# folder remembered in SARNOVAX.INI, else ~/.local/share/sarnovax).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
mkdir -p "$root/build"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF -DZV_BENCH=OFF
mkdir -p "$root/data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the catalogue on a virtual X display (xvfb-run)."
  exec xvfb-run -a "$root/build/release/app/SARNOVAX" --data "$root/data" "$@"
fi
exec "$root/build/release/app/SARNOVAX" --data "$root/data" "$@"

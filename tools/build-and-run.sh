#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target vt_calibration copy_test_limits
cd "$root/build/bin"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec ./vt_calibration
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./vt_calibration

#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it (under Xvfb when there is no display).
# The build folder is configured once; later starts only build what changed (Ninja reconfigures
# by itself when a CMakeLists.txt changes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
bash "$root/tools/install-packages.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target vt_calibration copy_test_limits
cd "$build/bin"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec ./vt_calibration
fi
cat <<'EOF'
No display here: vt_calibration runs on a virtual display (Xvfb), so its window cannot be seen.
The terminal stays quiet while it runs. Press Ctrl+C to end it. To see the window, start this
script from a desktop session or over "ssh -X".
EOF
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./vt_calibration

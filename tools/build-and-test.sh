#!/usr/bin/env bash
# Installs what is needed, builds everything (program, libraries, tests, benchmarks) and runs
# every unit test. Exits non-zero when a build step or a test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-packages.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# One compile per core: on machines of our kind a compile slows down so much beside others that
# more jobs than cores cost CPU time and gain no wall time.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300

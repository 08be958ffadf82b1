#!/usr/bin/env bash
# Measures what a fresh machine pays for the README's test command: clones the project into a
# temporary folder, runs tools/build-and-test.sh there with the compiler cache off, and sums up
# wall time, CPU time, the slowest build steps, the cost per folder and the peak memory of the
# compiles and links.
#
#   tools/measure-build.sh [git-ref]            (default: HEAD of this checkout)
#
# Cores and jobs come from the caller, e.g. for a two-core machine:
#   CMAKE_BUILD_PARALLEL_LEVEL=2 taskset -c 0,1 tools/measure-build.sh
# VT_MEASURE_KEEP=1 keeps the clone (its path is printed) for a closer look at build/.ninja_log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-HEAD}
work=$(mktemp -d /tmp/vt-measure.XXXXXX)
if [ "${VT_MEASURE_KEEP:-0}" != 1 ]; then
    trap 'rm -rf "$work"' EXIT
fi

git clone -q --no-local "$root" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$root" rev-parse "$ref")"
echo "measuring $(git -C "$work/src" log -1 --format='%h %s') in $work/src"
echo "cores available: $(nproc); build jobs: ${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Peak resident memory of every compiler and linker process, sampled from /proc. A process's
# high-water mark only grows, so the last sample before it ends is close to its true peak.
python3 "$root/tools/measure_memory.py" "$work/memory.tsv" &
sampler=$!

status=0
CCACHE_DISABLE=1 /usr/bin/time -f '%e %U %S' -o "$work/time.txt" \
    bash "$work/src/tools/build-and-test.sh" > "$work/log.txt" 2>&1 || status=$?
kill "$sampler" 2>/dev/null || true
wait "$sampler" 2>/dev/null || true

python3 "$root/tools/measure_summary.py" "$work/time.txt" "$work/src/build/.ninja_log" \
    "$work/memory.tsv" "$work/log.txt"
if [ "$status" != 0 ]; then
    echo "the test command FAILED (exit $status); its last lines:"
    tail -n 30 "$work/log.txt"
fi
exit "$status"

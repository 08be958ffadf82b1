#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside data (clang's libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer, in build-fuzz/) and runs each on one core for the given time,
# printing executions per second and coverage.
#
#   tools/fuzz.sh [target|all] [seconds]      e.g. tools/fuzz.sh session 600
#
# Seeds: autotests/fuzz/corpus/<target>/ and, for the shipped formats, the shipped files. What a
# run adds is kept in build-fuzz/corpus/<target>/; a finding lands in build-fuzz/findings/<target>/:
# mend the reader, then copy the input into autotests/fuzz/corpus/<target>/ ("refused-<what>"
# when the reader must refuse it), where the replay test of the normal build reads it.
# An input is a finding when it crashes, breaks a sanitizer rule, leaks, runs over 1 s or takes
# more than 512 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}

# clang and libFuzzer: only this script needs them, never the normal build or CI.
if ! command -v clang++ >/dev/null ||
   ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends clang libfuzzer-14-dev
fi

build="$root/build-fuzz"
# VT_FUZZ_NO_BUILD=1 runs the targets as built, so that several runs can go side by side.
if [ "${VT_FUZZ_NO_BUILD:-0}" != 1 ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVT_FUZZ=ON -DVT_BUILD_TESTS=OFF -DVT_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" -j2 --target fuzz_targets
fi

if [ "$target" = all ]; then
    targets=()
    for program in "$build"/bin/fuzz_*; do targets+=("${program##*/fuzz_}"); done
else
    targets=("$target")
fi

# The shipped files of a format join the seeds as they are now. The set-up file joins as one
# seed per set-up: the whole file is longer than the inputs are let grow (see below).
copy_shipped() {
    case "$1" in
        limits) cp "$root"/test_limits/*.json "$2"/ ;;
        setups) python3 - "$root"/app/resources/setups.json "$2" <<'SPLIT'
import json, re, sys
setups = json.load(open(sys.argv[1]))
for name, setup in setups.items():
    seed = '%s/shipped-%s.json' % (sys.argv[2], re.sub(r'[^A-Za-z0-9_-]', '_', name))
    with open(seed, 'w') as out:
        json.dump({name: setup}, out, indent=1)
SPLIT
        ;;
    esac
}

# The longest input of a target whose files can be long. A reader's time grows with its input,
# and libFuzzer lets inputs grow to its longest seed: the 100 kB calibrations and the 77 kB
# set-up file held these targets to a few hundred inputs a second. 16 kB holds a set-up, a kit
# and a calibration of a few dozen points, which reach every branch of their readers. A path-loss
# table is whole only at 5000 lines (100 kB, one seed); what a line can hold shows in far fewer.
max_len() {
    case "$1" in
        calibration|setups|pathloss) echo 16384 ;;
        *) echo 0 ;;
    esac
}

status=0
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    copy_shipped "$t" "$corpus"
    options=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512
             -print_final_stats=1 -artifact_prefix="$findings/")
    dict="$root/autotests/fuzz/dict/$t.dict"
    [ -f "$dict" ] && options+=(-dict="$dict")
    [ "$(max_len "$t")" != 0 ] && options+=(-max_len="$(max_len "$t")")
    log="$build/fuzz-$t.log"
    echo "== $t: ${seconds} s"
    set +e
    "$build/bin/fuzz_$t" "${options[@]}" "$corpus" "$root/autotests/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    set -e
    # The last progress line holds the coverage; the final statistics the executions.
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    echo "   $last"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    initial=$(grep -m1 -E '^#[0-9]+[[:space:]]+INITED' "$log" | sed -n 's/.*cov: \([0-9]*\).*/\1/p' || true)
    final=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    echo "   executions ${runs:-?}, ${rate:-?} exec/s, coverage ${initial:-?} -> ${final:-?} edges" \
         "(new $(( ${final:-0} - ${initial:-0} )))"
    if [ $rc -ne 0 ]; then
        echo "   FINDING (exit $rc): see $log and $findings/"
        status=1
    fi
done
exit $status

#!/usr/bin/env bash
# Compiles the program's libraries and the fuzz targets' readers with clang, without optimisation
# and without linking (build-clang/): the fuzz build (tools/fuzz.sh) is clang's, and a source that
# only GCC accepts would otherwise break it unseen. Takes about a minute on a clean machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends clang
fi
build="$root/build-clang"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DVT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target vt_fuzzreaders
# The fuzz targets' own source, against the headers it is built with.
clang++ -std=c++17 -fPIC -fsyntax-only -Wall -Wextra -Werror -DVT_FUZZ_READER='"session"' \
    -I"$root" -I"$root/autotests/fuzz" $(pkg-config --cflags Qt5Widgets) \
    "$root/autotests/fuzz/targets/FuzzTarget.cpp"
echo "clang builds the program and the fuzz targets' readers"

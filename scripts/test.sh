#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds a normal and an address+undefined
# sanitizer configuration (warnings as errors) and runs the whole suite of each through ctest.
# The tests start the stand-in service themselves, in-process on ephemeral loopback ports;
# window tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

bash scripts/install-deps.sh

echo "== formatting =="
bash scripts/check-format.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}

echo "== normal build =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build -j "$jobs"
cmake --install build --prefix build/program >/dev/null

echo "== sanitizer build (address + undefined) =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_WERROR=ON -DQUILLON_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build-asan -j "$jobs"
cmake --install build-asan --prefix build-asan/program >/dev/null

echo "== tests, normal build =="
(cd build && ctest --output-on-failure -j "$jobs")
echo "== tests, sanitizer build =="
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== all tests passed in $(( $(date +%s) - start )) s =="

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

# Real peers for the tests: a private INN2 (the archive peek) and a private MariaDB (the
# administrators' database), each on a free loopback port with its data in a folder of its own,
# stopped again however the run ends.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
peers=$(mktemp -d /dev/shm/quillon-peers.XXXXXX)
chmod 755 "$peers" # innd runs as the news user
scripts=$PWD/scripts # the trap may run from another folder
stop_peers() {
  bash "$scripts/inn-private.sh" stop "$peers/inn" >/dev/null 2>&1 || true
  bash "$scripts/mariadb-private.sh" stop "$peers/db" >/dev/null 2>&1 || true
  rm -rf "$peers"
}
trap stop_peers EXIT

echo "== test servers =="
QUILLON_NNTP_PORT=$(free_port)
bash scripts/inn-private.sh start "$peers/inn" "$QUILLON_NNTP_PORT"
export QUILLON_NNTP_PORT
bash scripts/mariadb-private.sh start "$peers/db" "$(free_port)"
# shellcheck disable=SC1091
. "$peers/db/env"

echo "== tests, normal build =="
(cd build && ctest --output-on-failure -j "$jobs")
echo "== tests, sanitizer build =="
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== fuzz targets, a few seconds each over their seeds =="
bash scripts/fuzz.sh --smoke

echo "== all tests passed in $(( $(date +%s) - start )) s =="

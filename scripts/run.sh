#!/usr/bin/env bash
# Installs what is missing, builds, lays out a program folder, starts the stand-in service on
# 127.0.0.1 with demo data, points Control.ini at it and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"

program=${QUILLON_HOME:-$repo/demo/program}
data=${QUILLON_DEMO_DATA:-$repo/demo/standin-data}
port=${QUILLON_DEMO_PORT:-8470}
news_port=${QUILLON_DEMO_NEWS_PORT:-1119}
cmake --install build --prefix "$program" >/dev/null
mkdir -p "$data"
if [ -x "$program/quillon-standin" ] && "$program/quillon-standin" help 2>&1 | grep -q generate && [ ! -e "$data/.generated" ]; then
  "$program/quillon-standin" generate --data "$data" && touch "$data/.generated"
fi

# The stand-in hands out this build's Quillon as the program update: raising its version
# ($data/software/Version.txt) makes the loader replace Quillon with a program that runs.
mkdir -p "$data/software" && cp "$program/Quillon" "$data/software/Quillon.exe"

"$program/quillon-standin" serve --data "$data" --host 127.0.0.1 --port "$port" &
standin=$!
"$program/quillon-standin" news --data "$data" --host 127.0.0.1 --port "$news_port" &
news=$!
xvfb=
db_dir=/dev/shm/quillon-demo-db-$$
db_port=${QUILLON_DEMO_DB_PORT:-$((port + 1))}
cleanup() {
  kill "$standin" 2>/dev/null || true
  bash "$repo/scripts/mariadb-private.sh" stop "$db_dir" 2>/dev/null || true
  kill "$news" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# Point both programs at the stand-in.
ini="$program/Control.ini"
[ -e "$ini" ] || printf '[APPLICATION]\r\ncVersion=1\r\n' > "$ini"
if grep -q '^ServiceHost=' "$ini"; then
  sed -i "s/^ServiceHost=.*/ServiceHost=127.0.0.1:$port\r/" "$ini"
else
  printf 'ServiceHost=127.0.0.1:%s\r\n' "$port" >> "$ini"
fi

# The administrators' database: a private MariaDB on loopback. The stand-in grants administrator
# mode to its admin key, so the demo's installation key is that key: the Admin menu, multiple
# selection and in-place title editing work.
set_setting() {
  sed -i "/^$1=/d" "$ini"
  printf '%s=%s\r\n' "$1" "$2" >>"$ini"
}
if bash scripts/mariadb-private.sh start "$db_dir" "$db_port" >/dev/null; then
  . "$db_dir/env"
  set_setting AdminConnection "$QUILLON_ADMIN_CONNECTION"
  echo "Administrators' database on 127.0.0.1:$db_port (database igroups)"
else
  echo "The administrators' database did not start: administrators' changes go nowhere" >&2
fi
admin_key=$(sed -n 's/^admin_key=//p' "$data/standin.conf" 2>/dev/null | tr -d '\r')
set_setting InstallationKey "${admin_key:-QUILLON-ADMIN-KEY}"
# And the archive peek at the stand-in news server.
if grep -q '^NntpServer=' "$ini"; then
  sed -i "s/^NntpServer=.*/NntpServer=127.0.0.1:$news_port\r/" "$ini"
else
  printf 'NntpServer=127.0.0.1:%s\r\n' "$news_port" >> "$ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Xvfb on :99 (take screenshots with: import -window root -display :99 shot.png)"
  Xvfb :99 -screen 0 1280x900x24 >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:99
  sleep 1
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

echo "Stand-in service on 127.0.0.1:$port, news server on 127.0.0.1:$news_port, program folder $program"
if [ -x "$program/QuillonLoader" ] && [ "${QUILLON_START_DIRECT:-0}" != 1 ]; then
  "$program/QuillonLoader"
  # The loader ends once Quillon runs; stay until Quillon closes.
  sleep 2
  while pgrep -f "$program/Quillon" >/dev/null; do sleep 1; done
else
  "$program/Quillon" StartUp
fi

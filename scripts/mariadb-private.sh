#!/usr/bin/env bash
# A private MariaDB for the administrators' database work: data in DIR (put it under /dev/shm),
# listening on 127.0.0.1:PORT only, with database "igroups" (the queue table groupupdates and
# two group tables of posts) and the MariaDB ODBC driver registered under the name the program
# asks for, in DIR/odbcinst.ini (nothing under /etc changes).
#
#   scripts/mariadb-private.sh start DIR PORT   starts it; prints the lines of DIR/env
#   scripts/mariadb-private.sh stop DIR         stops it and removes DIR
#
# DIR/env holds the exports the tests and the demo read: ODBCSYSINI, ODBCINSTINI and
# QUILLON_ADMIN_CONNECTION (the whole ODBC connection text).
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
fi

driver_library=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
admin_user=vostem582
admin_password=tellind7

stop() {
  if [ -f "$dir/server.pid" ]; then
    local pid
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    # A stopped server leaves a zombie until reaped: read its state, not kill -0.
    for _ in $(seq 1 100); do
      local state
      state=$(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      if [ -z "$state" ] || [ "$state" = Z ]; then break; fi
      sleep 0.05
    done
  fi
  rm -rf "$dir"
}

start() {
  local port=$1
  local mariadbd
  mariadbd=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  if [ ! -x "$mariadbd" ] || [ ! -f "$driver_library" ]; then
    echo "mariadb-private: mariadb-server or odbc-mariadb is not installed (scripts/install-deps.sh)" >&2
    exit 1
  fi
  rm -rf "$dir"
  mkdir -p "$dir/data"
  chown -R mysql:mysql "$dir" 2>/dev/null || true

  # CREATE USER is refused until the grant tables are loaded: FLUSH PRIVILEGES first.
  cat >"$dir/setup.sql" <<SQL
FLUSH PRIVILEGES;
CREATE DATABASE igroups CHARACTER SET latin1;
CREATE USER '$admin_user'@'127.0.0.1' IDENTIFIED BY '$admin_password';
CREATE USER '$admin_user'@'localhost' IDENTIFIED BY '$admin_password';
GRANT ALL ON igroups.* TO '$admin_user'@'127.0.0.1';
GRANT ALL ON igroups.* TO '$admin_user'@'localhost';
USE igroups;
CREATE TABLE groupupdates (id INT AUTO_INCREMENT PRIMARY KEY, Info TEXT, Status VARCHAR(32)) CHARACTER SET latin1;
CREATE TABLE alt__binaries__multimedia (postid BIGINT PRIMARY KEY, nfo MEDIUMTEXT, qdetails VARCHAR(255))
  CHARACTER SET latin1;
CREATE TABLE alt__binaries__teevee (postid BIGINT PRIMARY KEY, nfo MEDIUMTEXT, qdetails VARCHAR(255))
  CHARACTER SET latin1;
SQL
  mariadb-install-db --no-defaults --user=mysql --datadir="$dir/data" --auth-root-authentication-method=normal \
    --skip-test-db --extra-file="$dir/setup.sql" >"$dir/install.log" 2>&1 || {
    cat "$dir/install.log" >&2
    exit 1
  }

  "$mariadbd" --no-defaults --user=mysql --datadir="$dir/data" --innodb-log-file-size=8M \
    --innodb-buffer-pool-size=32M --skip-name-resolve --bind-address=127.0.0.1 --port="$port" \
    --socket="$dir/mariadb.sock" --pid-file="$dir/data/mariadbd.pid" --log-error="$dir/error.log" >/dev/null 2>&1 &
  echo $! >"$dir/server.pid"

  for _ in $(seq 1 200); do
    if mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u "$admin_user" -p"$admin_password" \
      -e 'SELECT 1' igroups >/dev/null 2>&1; then
      break
    fi
    sleep 0.05
  done
  if ! mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u "$admin_user" -p"$admin_password" \
    -e 'SELECT 1' igroups >/dev/null 2>&1; then
    echo "mariadb-private: the server did not come up; see $dir/error.log" >&2
    cat "$dir/error.log" >&2 || true
    exit 1
  fi

  cat >"$dir/odbcinst.ini" <<INI
[MySQL ODBC 5.1 Driver]
Description = MariaDB Connector/ODBC, under the name the program asks for
Driver = $driver_library
INI
  # The program's option value holds the named-pipe flag, which this driver refuses unless
  # NamedPipe=0 follows it.
  cat >"$dir/env" <<ENV
export ODBCSYSINI=$dir
export ODBCINSTINI=odbcinst.ini
export QUILLON_ADMIN_CONNECTION='DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=$port;UID=$admin_user;PWD=$admin_password;DATABASE=igroups;OPTION=981369;NamedPipe=0;'
ENV
  cat "$dir/env"
}

case "$command" in
start) start "${3:?PORT missing}" ;;
stop) stop ;;
*)
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
  ;;
esac

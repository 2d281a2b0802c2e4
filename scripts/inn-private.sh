#!/usr/bin/env bash
# A private INN2 news server for the tests: its configuration, spool and logs in DIR, listening
# on 127.0.0.1:PORT only, innd run as the news user, readers logged on through ckpasswd with the
# account derlan417 / tellind7 and the group alt.binaries.quillon.test made.
#   scripts/inn-private.sh start DIR PORT   (DIR is created; prints "INNCONF=DIR/etc/inn.conf")
#   scripts/inn-private.sh stop DIR
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
fi
bin=/usr/lib/news/bin
export INNCONF=$dir/etc/inn.conf

as_news() { setpriv --reuid=news --regid=news --init-groups env INNCONF="$INNCONF" "$@"; }

case "$command" in
start)
  port=${3:-}
  if [ -z "$port" ]; then
    echo "usage: $0 start DIR PORT" >&2
    exit 2
  fi
  if [ ! -x "$bin/innd" ]; then
    echo "inn-private: INN2 is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  export INNCONF=$dir/etc/inn.conf
  mkdir -p "$dir"/{etc,db,run,log,tmp,http,spool/{articles,overview,outgoing,incoming,archive}}
  cp -r /etc/news/. "$dir/etc/"
  # The system's inn.conf without the keys set here.
  grep -Ev '^(path[a-z]*|port|bindaddress|artcutoff|maxartsize|localmaxartsize|nnrpdloadlimit|domain|pathhost|mta|nnrpdpostport|doinnwatch):' \
    /etc/news/inn.conf >"$INNCONF"
  cat >>"$INNCONF" <<CONF
pathnews:                    /usr/lib/news
pathbin:                     /usr/lib/news/bin
pathcontrol:                 /usr/lib/news/bin/control
pathfilter:                  /etc/news/filter
pathdb:                      $dir/db
pathetc:                     $dir/etc
pathrun:                     $dir/run
pathlog:                     $dir/log
pathhttp:                    $dir/http
pathtmp:                     $dir/tmp
pathspool:                   $dir/spool
patharticles:                $dir/spool/articles
pathoverview:                $dir/spool/overview
pathoutgoing:                $dir/spool/outgoing
pathincoming:                $dir/spool/incoming
patharchive:                 $dir/spool/archive
port:                        $port
nnrpdpostport:               $port
bindaddress:                 127.0.0.1
artcutoff:                   0
maxartsize:                  0
localmaxartsize:             0
nnrpdloadlimit:              0
domain:                      localdomain
pathhost:                    quillon-test
mta:                         "/bin/true %s"
doinnwatch:                  false
CONF
  : >"$dir/etc/incoming.conf"
  printf 'ME:*::\n' >"$dir/etc/newsfeeds"
  printf 'method tradspool {\n    newsgroups: *\n    class: 0\n}\n' >"$dir/etc/storage.conf"
  printf 'derlan417:%s\n' "$(openssl passwd -6 tellind7)" >"$dir/etc/passwd"
  cat >"$dir/etc/readers.conf" <<CONF
auth "quillon" {
    hosts: "*"
    auth: "ckpasswd -f $dir/etc/passwd"
}
access "quillon" {
    users: "derlan417"
    newsgroups: "*"
    access: RPA
}
CONF
  # innd needs its control and junk groups beside ours.
  printf '%s 0000000000 0000000001 %s\n' control n control.cancel n junk n alt.binaries.quillon.test y \
    >"$dir/db/active"
  printf 'alt.binaries.quillon.test %s quillon\n' "$(date +%s)" >"$dir/db/active.times"
  printf 'alt.binaries.quillon.test\tQuillon tests\n' >"$dir/db/newsgroups"
  : >"$dir/db/history"
  chown -R news:news "$dir"
  as_news "$bin/makedbz" -i -o
  as_news "$bin/innd" -d -c 0 >"$dir/log/innd.out" 2>&1 &
  for _ in $(seq 1 50); do
    if as_news "$bin/ctlinnd" -t 1 mode >/dev/null 2>&1; then
      echo "INNCONF=$INNCONF"
      exit 0
    fi
    sleep 0.1
  done
  echo "inn-private: innd did not start; see $dir/log" >&2
  cat "$dir/log/innd.out" >&2 || true
  exit 1
  ;;
stop)
  if [ -e "$INNCONF" ]; then
    as_news "$bin/ctlinnd" -t 5 shutdown "tests done" >/dev/null 2>&1 || true
    pid=$(cat "$dir/run/innd.pid" 2>/dev/null || true)
    for _ in $(seq 1 50); do
      if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
  fi
  ;;
*)
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
  ;;
esac

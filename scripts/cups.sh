#!/usr/bin/env bash
# Starts or stops a private CUPS scheduler with a PDF printer (cups-pdf) for the printing tests.
#   cups.sh start DIR [OWNER_PID]   a scheduler listening only on DIR/cups.sock, its files under DIR;
#                                   with OWNER_PID it is stopped when that process is gone, so a test
#                                   that crashes leaves no scheduler behind
#   cups.sh stop DIR                stops it and removes DIR
# The machine's own configuration is left alone: the scheduler runs in a private mount namespace
# where DIR/etc is bound over /etc/cups (cups-pdf reads its settings only from there). The filters
# run as lp, so DIR is readable by all. Printed files land in DIR/out. Needs root.
# Clients reach it with CUPS_SERVER=DIR/cups.sock CUPS_SERVERROOT=DIR/client HOME=DIR/home.
set -u
cmd=${1:-} dir=${2:-} owner=${3:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: cups.sh start|stop DIR" >&2
  exit 2
fi
pidfile=$dir/cupsd.pid
stop() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
case $cmd in
  start)
    if [ "$(id -u)" != 0 ]; then
      echo "cups.sh: the private CUPS scheduler needs root (cups-pdf runs only as root)" >&2
      exit 1
    fi
    for tool in cupsd lpadmin unshare; do
      command -v "$tool" >/dev/null || { echo "cups.sh: $tool is not installed" >&2; exit 1; }
    done
    [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "cups.sh: cups-pdf is not installed" >&2; exit 1; }
    stop
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    pidfile=$dir/cupsd.pid
    mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,out,pdfspool,client,home}
    chmod 0755 "$dir" "$dir"/*
    chmod 1777 "$dir/spool/tmp" "$dir/out" "$dir/pdfspool"
    cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing Off
WebInterface No
DefaultAuthType None
LogLevel warn
MaxLogSize 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$dir/etc/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
CONF
    cat >"$dir/etc/cups-pdf.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdfspool
Logdir $dir/log
Grp lp
CONF
    cp /etc/cups/raw.convs /etc/cups/raw.types "$dir/etc/" 2>/dev/null
    echo "ServerName $dir/cups.sock" >"$dir/client/client.conf"
    unshare -m --propagation private sh -c "mount --bind '$dir/etc' /etc/cups && exec cupsd -f" \
      >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$pidfile"
    if [ -n "$owner" ]; then
      script=$(readlink -f "$0")
      nohup bash -c 'while kill -0 "$1" 2>/dev/null && [ -f "$2/cupsd.pid" ]; do sleep 1; done
                     [ -f "$2/cupsd.pid" ] && bash "$3" stop "$2"' watch "$owner" "$dir" "$script" \
        >/dev/null 2>&1 </dev/null &
    fi
    for _ in $(seq 100); do
      [ -S "$dir/cups.sock" ] && exit 0
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    echo "cups.sh: cupsd did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: cups.sh start|stop DIR" >&2; exit 2 ;;
esac

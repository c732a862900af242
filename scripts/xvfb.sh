#!/usr/bin/env bash
# Starts or stops the X server that the GUI tests of one build tree share.
#   xvfb.sh start DISPLAY_NUMBER STATE_DIR
#   xvfb.sh stop  DISPLAY_NUMBER STATE_DIR
# The server is Xvfb with GLX (Mesa's software OpenGL); the tests reach it through DISPLAY.
set -u
cmd=$1 num=$2 dir=$3
pidfile=$dir/xvfb-$num.pid
stop() {
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$(cat "$pidfile")" 2>/dev/null || break; sleep 0.1; done
    rm -f "$pidfile"
  fi
}
case $cmd in
  start)
    mkdir -p "$dir"
    stop
    # A lock left by a server that no longer runs would make Xvfb refuse the number.
    lock=/tmp/.X$num-lock
    if [ -f "$lock" ] && ! kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null; then
      rm -f "$lock" "/tmp/.X11-unix/X$num"
    fi
    Xvfb ":$num" -screen 0 1920x1200x24 +extension GLX -nolisten tcp -noreset \
      >"$dir/xvfb-$num.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      [ -S "/tmp/.X11-unix/X$num" ] && exit 0
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb :$num did not start:" >&2
    cat "$dir/xvfb-$num.log" >&2
    exit 1
    ;;
  stop) stop ;;
esac

#!/usr/bin/env bash
# One Wine session for a test run, in the prefix PREFIX (made on the first run: about 5 s and
# 700 MB; its .NET and HTML engines left out, as console programs need neither and they would
# be downloaded).
#   wine-session.sh start PREFIX   starts the prefix's wineserver and Wine's own services
#   wine-session.sh stop PREFIX    ends them: the processes of this prefix, and no others
set -euo pipefail
action=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
start)
  mkdir -p "$prefix"
  # Wine's services keep the descriptors of the program that starts them: started with this
  # log as their output, they hold it and not the pipe on which CTest waits for a test's end.
  exec >"$prefix.log" 2>&1 </dev/null
  started=$(date +%s%N)
  # A server this prefix has already (a run cut short) serves this run as well.
  wineserver --persistent || true
  wineboot --init
  echo "Wine ready in $(( ($(date +%s%N) - started) / 1000000 )) ms"
  ;;
stop)
  wineserver --kill || true
  ;;
*)
  echo "usage: wine-session.sh start|stop PREFIX" >&2
  exit 2
  ;;
esac

#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of the build tree's own
# (never ~/.wine), with Wine's own messages off.
#
#   wine.sh PREFIX PROGRAM [ARGS...]
#
# The first call boots the prefix and leaves a wineserver running, all with
# their streams on /dev/null: Wine's helper processes would otherwise inherit
# a test's pipes and hold them open after the program has ended.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all
shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/.booted" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.booted" ]; then
      "$wineserver" -p
      "$wine" wineboot --init
      touch "$WINEPREFIX/.booted"
    fi
  ) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
fi
# Starts one again if it has gone; a running one stays.
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"

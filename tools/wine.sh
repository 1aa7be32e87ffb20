#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of the build tree's own
# (never ~/.wine), with Wine's own messages off, in a UTF-8 locale: Wine
# reads and writes Unix file names in the locale's encoding, and a path with
# a letter beyond ASCII (a team's folder, a build tree's) is UTF-8.
#
#   wine.sh PREFIX PROGRAM [ARGS...]
#
# When no wineserver serves the prefix yet, one is started to stay, and Wine's
# helper processes with it, all with their streams on /dev/null: started by
# the program instead, they would inherit a test's pipes and hold them open
# after the program has ended. The first start also creates the prefix.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all LC_ALL=C.UTF-8
shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"
(
  flock 9
  # Exits with status 2, and starts nothing, when a server is already running.
  # The lock is not theirs to keep.
  if "$wineserver" -p 9>&-; then
    "$wine" wineboot 9>&-
  fi
) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
exec "$wine" "$@"

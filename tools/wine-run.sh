#!/usr/bin/env bash
# Runs a cross-built program under Wine for ctest, headless and quiet.
#   wine-run.sh --start    start the prefix's wineserver and boot the prefix (ctest fixture setup)
#   wine-run.sh --stop     stop it again (fixture cleanup)
#   wine-run.sh PROG ARGS  run PROG
# Every descriptor of a background wineserver goes to /dev/null: an inherited pipe keeps ctest waiting.
set -u
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
[ -x "$server" ] || server=$(command -v wineserver64 || command -v wineserver)

case "${1:-}" in
  --start)
    mkdir -p "$WINEPREFIX"
    "$server" -p </dev/null >/dev/null 2>&1
    "$wine" wineboot --init </dev/null >/dev/null 2>&1
    exit 0
    ;;
  --stop)
    "$server" -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
esac
exec "$wine" "$@"

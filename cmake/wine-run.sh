#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix kept in the build tree, so tests never
# touch the user's own ~/.wine. The prefix is created on first use; a lock keeps parallel
# test runs from creating it twice.
set -euo pipefail

exe="$1"; shift
build_dir=${KORVANE_WINE_BUILD_DIR:-$(cd "$(dirname "$exe")" && pwd)}
while [ ! -f "$build_dir/CMakeCache.txt" ] && [ "$build_dir" != / ]; do
  build_dir=$(dirname "$build_dir")
done
[ "$build_dir" = / ] && build_dir=$(cd "$(dirname "$exe")" && pwd)

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64

if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      wineserver -w 2>/dev/null || "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.korvane-ready"
    fi
  ) 9>"$build_dir/.wineprefix.lock"
fi

exec "$wine" "$exe" "$@"

#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix kept in the build tree, so tests never
# touch the user's own ~/.wine. The prefix is created on first use; a lock keeps parallel
# test runs from creating it twice.
#
# Wine's audio goes through ALSA, and the machines the tests run on have no sound card: ALSA's
# default device is its null plug-in (it plays into nothing and records silence, at the pace
# of the system clock), so Wine offers one render and one capture endpoint that run real
# event-driven streams. The setting lives in a home folder of the prefix's own, which Wine is
# given as HOME; the user's own ~/.asoundrc is neither read nor touched.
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
export HOME="$build_dir/wine-home"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver="$(dirname "$wine")/wineserver"

if [ ! -f "$WINEPREFIX/.korvane-ready" ] || [ ! -f "$WINEPREFIX/.korvane-audio" ]; then
  mkdir -p "$WINEPREFIX" "$HOME"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.korvane-ready"
    fi
    if [ ! -f "$WINEPREFIX/.korvane-audio" ]; then
      printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
      # ALSA even when a PulseAudio server happens to run on the machine.
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || true
      "$wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.korvane-audio"
    fi
  ) 9>"$build_dir/.wineprefix.lock"
fi

exec "$wine" "$exe" "$@"

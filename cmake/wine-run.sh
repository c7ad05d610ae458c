#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix kept in the build tree, so tests never
# touch the user's own ~/.wine. The prefix is created on first use; a lock keeps parallel
# test runs from creating it twice.
#
# KORVANE_WINE_PREFIX names another prefix, for tests that change it (registry entries) and
# must not disturb the others; KORVANE_WINE_XVFB=1 gives the program an X display of its own
# (Xvfb), for tests that open real windows, with a screen of KORVANE_WINE_SCREEN (width x
# height x depth, 1280x1024x24 when unset). A prefix run with a display must be used by one
# test at a time: its Wine processes are stopped when the program ends, before the display
# goes away.
#
# Wine's audio goes through ALSA, and the machines the tests run on have no sound card: ALSA's
# default device is its null plug-in, so Wine offers one render and one capture endpoint that
# run real event-driven streams. The setting lives in a home folder of the build tree's own,
# which Wine is given as HOME; the user's own ~/.asoundrc is neither read nor touched.
set -euo pipefail

exe="$1"; shift
build_dir=${KORVANE_WINE_BUILD_DIR:-$(cd "$(dirname "$exe")" && pwd)}
while [ ! -f "$build_dir/CMakeCache.txt" ] && [ "$build_dir" != / ]; do
  build_dir=$(dirname "$build_dir")
done
[ "$build_dir" = / ] && build_dir=$(cd "$(dirname "$exe")" && pwd)

export WINEPREFIX="${KORVANE_WINE_PREFIX:-$build_dir/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export HOME="$build_dir/wine-home"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver="$(dirname "$wine")/wineserver"

if [ ! -f "$HOME/.asoundrc" ]; then
  mkdir -p "$HOME"
  printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc.$$"
  mv -f "$HOME/.asoundrc.$$" "$HOME/.asoundrc"
fi

if [ ! -f "$WINEPREFIX/.korvane-ready" ] || [ ! -f "$WINEPREFIX/.korvane-audio" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.korvane-ready"
    fi
    if [ ! -f "$WINEPREFIX/.korvane-audio" ]; then
      # ALSA even when a PulseAudio server happens to run on the machine.
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || true
      "$wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.korvane-audio"
    fi
  ) 9>"$(dirname "$WINEPREFIX")/.$(basename "$WINEPREFIX").lock"
fi

if [ "${KORVANE_WINE_XVFB:-}" != 1 ]; then
  exec "$wine" "$exe" "$@"
fi

# Xvfb picks a free display itself and writes its number once it accepts connections.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${KORVANE_WINE_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 400); do
  [ -s "$display_file" ] && break
  sleep 0.05
done
display=$(head -n 1 "$display_file")
rm -f "$display_file"
if [ -z "$display" ]; then
  kill "$xvfb_pid" 2>/dev/null || true
  echo "wine-run: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

status=0
"$wine" "$exe" "$@" || status=$?
"$wineserver" -k 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
exit "$status"

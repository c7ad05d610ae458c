#!/usr/bin/env bash
# Sets up the machine, then runs the faceplate's page tests in headless Chromium, and builds
# both builds and runs every test: the Linux build natively (the page against the real bridge
# in Chromium among them), the Windows build under Wine, and the concurrency tests once more
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

echo "== faceplate page tests"
(cd web && npm test)

for preset in native windows; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  if [ "$preset" = windows ]; then
    # Wine's windows need a display: a virtual one, so tests can open real host windows.
    xvfb-run -a ctest --preset "$preset"
  else
    ctest --preset "$preset"
  fi
done

echo "== native-tsan build (ThreadSanitizer)"
cmake --preset native-tsan >/dev/null
cmake --build --preset native-tsan
echo "== native-tsan tests"
ctest --preset native-tsan

#!/usr/bin/env bash
# Sets up the machine, then runs the faceplate's page tests in headless Chromium, and builds
# both builds and runs every test: the Linux build natively, the Windows build under Wine.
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
  ctest --preset "$preset"
done

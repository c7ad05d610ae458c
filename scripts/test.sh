#!/usr/bin/env bash
# Sets up the machine, then runs the faceplate's page tests in headless Chromium, and builds
# both builds and runs every test: the Linux build natively (the page against the real bridge
# in Chromium among them), the Windows build under Wine, the native tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the concurrency tests under
# ThreadSanitizer; last the fuzz build (Clang, libFuzzer) runs each fuzz program over its
# stored inputs.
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

echo "== native-asan build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset native-asan >/dev/null
cmake --build --preset native-asan
echo "== native-asan tests"
ctest --preset native-asan

echo "== native-tsan build (ThreadSanitizer)"
cmake --preset native-tsan >/dev/null
cmake --build --preset native-tsan
echo "== native-tsan tests"
ctest --preset native-tsan

echo "== fuzz build (Clang, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
echo "== fuzz programs over their stored inputs"
ctest --preset fuzz

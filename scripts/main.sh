#!/usr/bin/env bash
# Sets up the machine, builds the Linux build and renders a short demo to korvane-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native
build/native/native/tools/korvane-demo korvane-demo.wav

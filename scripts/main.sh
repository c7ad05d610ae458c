#!/usr/bin/env bash
# Sets up the machine, builds the Linux build (Korvane.clap and korvane-render) and renders
# the built-in demo phrase through the plug-in to korvane-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native
build/native/korvane-render korvane-demo.wav

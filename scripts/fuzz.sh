#!/usr/bin/env bash
# Fuzzes Korvane's parsers and its process call with libFuzzer: builds the fuzz preset (Clang,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs each target, or the ones named, for
# SECONDS each (default 60), starting from its stored inputs in native/tests/fuzz/inputs/.
# Inputs that reach new code go to build/fuzz/corpus/TARGET; an input that finds a fault is
# left in build/fuzz/findings/TARGET/ and ends that target's run with status 1, unless
# --keep-going is given: then the run goes on and collects every fault's input. With --jobs,
# that many fuzzing processes share each target's corpus.
#
#   scripts/fuzz.sh [--seconds SECONDS] [--jobs JOBS] [--keep-going] [TARGET...]
#
# TARGET: state_text, param_text, midi_file, process, bridge, settings_text, faceplate_protocol
# (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=1
keep_going=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --keep-going) keep_going=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(state_text param_text midi_file process bridge settings_text faceplate_protocol)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  case "$target" in
    state_text) max_len=8192 ;;
    param_text) max_len=256 ;;
    *) max_len=4096 ;;
  esac
  corpus="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$target for $seconds s"
  # Quick inputs get more of the fuzzer's time than slow ones (long renders, say).
  options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=60 -artifact_prefix="$findings/"
           -entropic_scale_per_exec_time=1 -print_final_stats=1)
  # Forked fuzzing processes: the parent outlives their faults.
  if [ "$jobs" -gt 1 ] || [ "$keep_going" -eq 1 ]; then
    options+=(-fork="$jobs")
    [ "$keep_going" -eq 1 ] && options+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  "build/fuzz/native/tests/fuzz/fuzz_$target" "$corpus" "native/tests/fuzz/inputs/$target" "${options[@]}" ||
    status=1
done
exit $status

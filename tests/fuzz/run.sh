#!/usr/bin/env bash
# Builds each *_fuzz.cpp here with libFuzzer, AddressSanitizer and UBSan, and runs it.
#   run.sh SOURCE_DIR WORK_DIR [RUNS]   a short, repeatable run from the seed corpus (./test);
#                                       NAME.runs beside a target sets its own count,
#                                       NAME.sources its further sources, NAME.flags its libraries
#   RUNS=0 runs each target for FUZZ_SECONDS (600) instead (a long run: scripts/fuzz)
set -euo pipefail
src=$1
work=$2
runs=${3:-20000}
mkdir -p "$work"
scratch_files=$(mktemp -d /dev/shm/kivedit-fuzz-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch_files"' EXIT
export KIVEDIT_FUZZ_DIR=$scratch_files
common=("$src/src/platform/Cp1250.cpp" "$src/src/platform/Files.cpp" "$src/src/platform/Errors.cpp"
        "$src/src/platform/ReadableName.cpp"
        "$src/src/editor/CodePage.cpp")
for target in "$src"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  extra=()
  [ -f "$src/tests/fuzz/$name.sources" ] && mapfile -t extra < <(sed "s|^|$src/|" "$src/tests/fuzz/$name.sources")
  flags=()
  [ -f "$src/tests/fuzz/$name.flags" ] && eval "flags=($(cat "$src/tests/fuzz/$name.flags"))"
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$src/src" -I "$src/tests/support" "$target" "${common[@]}" "${extra[@]}" "${flags[@]}" -o "$work/$name"
  corpus="$src/tests/fuzz/corpus/${name%_fuzz}"
  scratch="$work/corpus-$name"
  mkdir -p "$scratch"
  args=(-seed=1 -max_len=4096 -artifact_prefix="$work/" "$scratch" "$corpus")
  target_runs=$runs
  # A target that touches files runs fewer inputs in the short run.
  [ "$runs" != 0 ] && [ -f "$src/tests/fuzz/$name.runs" ] && target_runs=$(cat "$src/tests/fuzz/$name.runs")
  if [ "$runs" != 0 ]; then args=(-runs="$target_runs" "${args[@]}"); else args=(-max_total_time="${FUZZ_SECONDS:-600}" "${args[@]}"); fi
  "$work/$name" "${args[@]}" 2>"$work/$name.log" || { tail -n 30 "$work/$name.log"; exit 1; }
  echo "$name: $(grep -Eo 'Done [0-9]+ runs' "$work/$name.log" || echo 'ran')"
done
echo "fuzz: 1 passed, 0 failed"

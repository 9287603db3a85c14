#!/usr/bin/env bash
# Runs one fuzz target (built by tests/fuzz/CMakeLists.txt) from its seed corpus.
#   run.sh BINARY CORPUS_DIR WORK_DIR RUNS   RUNS inputs, repeatable (seed 1): the short run of ctest
#   RUNS=0                                  FUZZ_SECONDS (600) instead: the long run of scripts/fuzz
set -euo pipefail
binary=$1
name=$(basename "$binary")
corpus=$2/${name%_fuzz}
work=$3
runs=$4
mkdir -p "$work"
scratch_files=$(mktemp -d /dev/shm/kivedit-fuzz-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch_files"' EXIT
export KIVEDIT_FUZZ_DIR=$scratch_files
scratch="$work/corpus-$name"
mkdir -p "$scratch"
args=(-seed=1 -max_len=4096 -artifact_prefix="$work/" "$scratch" "$corpus")
if [ "$runs" != 0 ]; then args=(-runs="$runs" "${args[@]}"); else args=(-max_total_time="${FUZZ_SECONDS:-600}" "${args[@]}"); fi
"$binary" "${args[@]}" 2>"$work/$name.log" || { tail -n 30 "$work/$name.log"; exit 1; }
echo "$name: $(grep -Eo 'Done [0-9]+ runs' "$work/$name.log" || echo 'ran')"

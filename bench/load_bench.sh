#!/usr/bin/env bash
# Times a big load as a user sees it, from the process start, beside baselines from the same run:
# - 1 GB of ~70-character lines: the first window, the caption naming the working copy (the text
#   is in), and idle (0.5 s without CPU), against `tr` of the seven letter pairs from the file
#   into a new file beside it (the same read, map and write the load does);
# - a 20 MB single line: idle, against an empty file's start-up.
#   bench/load_bench.sh [RUNS]      (default 3; prints each run and the medians)
#   ROWS="line20MB empty" bench/load_bench.sh 1
#   EARLIER=../old/build/kivedit bench/load_bench.sh   also times an earlier build, in the same run
# Needs Xvfb and xdotool (scripts/deps installs them) and about 3 GB of free disk.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
read -ra rows <<< "${ROWS:-1GB line20MB empty}"
"$here/scripts/deps" >/dev/null || exit 1
"$here/scripts/build" >/dev/null || exit 1
work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null; rm -rf "$work"' EXIT
python3 "$here/bench/inputs.py" "$work" "${rows[@]}"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display") KIVEDIT_STORE=$work/store.sqlite

now() { date +%s.%N; }
since() { printf "%.2f" "$(echo "$(now) - $1" | bc)"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }

# Prints "WINDOW CAPTION IDLE PEAK_MIB" for one start of the program $1 on $2.
run_editor() {
  local binary=$1 file=$2 start pid window=- caption=- idle last t quiet=0
  sync  # the previous run's writes are not this one's
  cat "$file" > /dev/null  # warm, as for tr: the disk's cache is not what is measured
  start=$(now)
  "$binary" "$file" >/dev/null 2>&1 &
  pid=$!
  while kill -0 $pid 2>/dev/null; do
    [ "$window" = - ] && xdotool search --onlyvisible --pid $pid >/dev/null 2>&1 && window=$(since "$start")
    xdotool search --onlyvisible --name "$(basename "$file")~" >/dev/null 2>&1 && { caption=$(since "$start"); break; }
    sleep 0.02
  done
  last=$(cpu_ticks $pid); idle=$(since "$start")
  while kill -0 $pid 2>/dev/null; do
    sleep 0.1
    t=$(cpu_ticks $pid)
    if [ "$t" = "$last" ]; then quiet=$((quiet + 1)); [ $quiet -ge 5 ] && break
    else quiet=0; last=$t; idle=$(since "$start"); fi
  done
  local peak
  peak=$(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
  rm -f "$file~"
  echo "$window $caption $idle $peak"
}

run_tr() {
  local start
  sync; cat "$1" > /dev/null
  start=$(now)
  tr '\251\271\253\273\256\276\265' '\212\232\215\235\216\236\276' < "$1" > "$1.tr"
  since "$start"
  rm -f "$1.tr"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { printf "%.2fx" "$(echo "scale=4; $1 / $2" | bc)"; }

declare -A med
for row in "${rows[@]}"; do
  file=$work/$row.txt
  : > "$work/runs-$row"
  for _ in $(seq "$runs"); do
    [ "$row" = 1GB ] && echo "tr $(run_tr "$file")" >> "$work/runs-$row"
    echo "kivedit $(run_editor "$here/build/kivedit" "$file")" >> "$work/runs-$row"
    [ -n "${EARLIER:-}" ] && echo "earlier $(run_editor "$EARLIER" "$file")" >> "$work/runs-$row"
  done
  echo "== $row"; cat "$work/runs-$row"
  for col in 2 3 4 5; do
    med[$row,$col]=$(awk -v c=$col '$1 == "kivedit" {print $c}' "$work/runs-$row" | median)
    med[$row,e$col]=$(awk -v c=$col '$1 == "earlier" {print $c}' "$work/runs-$row" | median)
  done
  med[$row,tr]=$(awk '$1 == "tr" {print $2}' "$work/runs-$row" | median)
done
echo
echo "| input | first window | caption | idle | peak MiB | baseline | caption / baseline | idle / baseline |"
echo "|---|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  base=-; rc=-; ri=-
  if [ "$row" = 1GB ]; then base="tr ${med[$row,tr]} s"; rc=$(ratio "${med[$row,3]}" "${med[$row,tr]}"); ri=$(ratio "${med[$row,4]}" "${med[$row,tr]}"); fi
  if [ "$row" = line20MB ] && [ -n "${med[empty,4]:-}" ]; then base="empty ${med[empty,4]} s"; ri=$(ratio "${med[$row,4]}" "${med[empty,4]}"); fi
  echo "| $row | ${med[$row,2]} | ${med[$row,3]} | ${med[$row,4]} | ${med[$row,5]} | $base | $rc | $ri |"
  if [ -n "${EARLIER:-}" ]; then
    rc=-; ri=-
    if [ "$row" = 1GB ]; then rc=$(ratio "${med[$row,e3]}" "${med[$row,tr]}"); ri=$(ratio "${med[$row,e4]}" "${med[$row,tr]}"); fi
    if [ "$row" = line20MB ] && [ -n "${med[empty,e4]:-}" ]; then ri=$(ratio "${med[$row,e4]}" "${med[empty,e4]}"); fi
    echo "| $row (earlier) | ${med[$row,e2]} | ${med[$row,e3]} | ${med[$row,e4]} | ${med[$row,e5]} | | $rc | $ri |"
  fi
done

#!/usr/bin/env bash
# Measures how fast the window opens and how much memory it takes, for this editor and
# for the Linux editors a user would pick instead, on the same files in the same run.
#   bench/peers.sh [RUNS]     (default 3; a run longer than TIMEOUT seconds is cut)
# Prints a table of medians (time until the window shows the file and the process goes
# idle / peak memory) with our ratio to the best peer per row, and writes it to
# bench/results/peers.md.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
timeout=${TIMEOUT:-60}
"$here/scripts/deps" || exit 1
"$here/scripts/build" >/dev/null || exit 1
peers=(geany featherpad mousepad gedit)
missing=()
for p in "${peers[@]}"; do command -v "$p" >/dev/null || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || true
fi

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
words = "šťastný žiak ľadová ťava riadok slovo text ktorý bol na serveri iné veci mäso čas Žilina Šaľa".split()
words = [w.encode("iso8859-2") for w in words]
def lines(size):
    out = bytearray()
    while len(out) < size:
        line = bytearray()
        while len(line) < 66:
            line += random.choice(words) + b" "
        out += line[:70].rstrip() + b"\n"
    return bytes(out[:size])
open(f"{work}/empty.txt", "wb").write(b"")
for name, size in (("1MB", 1 << 20), ("10MB", 10 << 20), ("100MB", 100 << 20)):
    open(f"{work}/{name}.txt", "wb").write(lines(size))
line = bytearray()
while len(line) < (20 << 20):
    line += random.choice(words) + b" "
open(f"{work}/line20MB.txt", "wb").write(bytes(line[: 20 << 20]))
PY

display=:97
Xvfb $display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
export KIVEDIT_STORE=$work/store.sqlite

command_for() {
  case $1 in
    kivedit) echo "$here/build/kivedit" ;;
    geany) echo "geany --new-instance --no-session --no-plugins --no-msgwin" ;;
    featherpad) echo "featherpad --standalone" ;;
    mousepad) echo "mousepad --disable-server" ;;
    gedit) echo "gedit --standalone" ;;
  esac
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }

# One run: seconds until a window of the process is shown and the process has used no CPU
# for half a second, and its peak memory in MiB. Prints "SECONDS MIB" or "cut MIB".
measure() {
  local editor=$1 file=$2
  local start end pid last now quiet=0
  start=$(date +%s.%N)
  # shellcheck disable=SC2046
  $(command_for "$editor") "$file" >/dev/null 2>&1 &
  pid=$!
  while ! xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; do
    sleep 0.05
    kill -0 $pid 2>/dev/null || { echo "failed 0"; return; }
    [ "$(echo "$(date +%s.%N) - $start > $timeout" | bc)" = 1 ] && break
  done
  last=$(cpu_ticks $pid)
  end=$(date +%s.%N)
  while [ "$(echo "$(date +%s.%N) - $start < $timeout" | bc)" = 1 ]; do
    sleep 0.1
    now=$(cpu_ticks $pid)
    if [ "$now" = "$last" ]; then
      quiet=$((quiet + 1))
      [ $quiet -ge 5 ] && break
    else
      quiet=0
      last=$now
      end=$(date +%s.%N)
    fi
  done
  local peak
  peak=$(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -f "$file~"
  if [ $quiet -ge 5 ]; then echo "$(printf "%.2f" "$(echo "$end - $start" | bc)") $peak"; else echo "cut $peak"; fi
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "cut"; else print a[int((NR + 1) / 2)]}'; }

editors=(kivedit)
for p in "${peers[@]}"; do command -v "$p" >/dev/null && editors+=("$p"); done
inputs=(empty 1MB 10MB 100MB line20MB)
out="$here/bench/results/peers.md"
{
  echo "Median seconds until the window shows the file and goes idle / peak MiB ($runs runs, cut at ${timeout} s)."
  echo
  printf "| input |"; for e in "${editors[@]}"; do printf " %s |" "$e"; done; echo " ours / best peer |"
  printf "|---|"; for _ in "${editors[@]}"; do printf -- "---|"; done; echo "---|"
} > "$out"
for input in "${inputs[@]}"; do
  row="| $input |"
  ours=""
  best=""
  for editor in "${editors[@]}"; do
    times=()
    mems=()
    for _ in $(seq "$runs"); do
      read -r t m < <(measure "$editor" "$work/$input.txt")
      times+=("$t")
      mems+=("$m")
      [ "$t" = cut ] && break  # one cut run is enough to know
    done
    t=$(printf "%s\n" "${times[@]}" | grep -v cut | median)
    [ "${#times[@]}" -gt 0 ] && printf "%s\n" "${times[@]}" | grep -q cut && t=cut
    m=$(printf "%s\n" "${mems[@]}" | median)
    if [ "$t" = cut ]; then row="$row cut / $m MiB |"; else row="$row $t s / $m MiB |"; fi
    if [ "$editor" = kivedit ]; then ours=$t
    elif [ "$t" != cut ] && { [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; }; then best=$t
    fi
  done
  if [ "$ours" != cut ] && [ -n "$best" ]; then ratio=$(printf "%.2f" "$(echo "scale=4; $ours / $best" | bc)"); else ratio="n/a"; fi
  echo "$row ${ratio}x |" >> "$out"
done
cat "$out"

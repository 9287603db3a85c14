#!/usr/bin/env bash
# Measures how fast the window opens, how much memory it takes and how fast a typed key
# shows, for this editor and for the Linux editors a user would pick instead, on the same
# files in the same run.
#   bench/peers.sh [RUNS]     (default 3; a run longer than TIMEOUT seconds is cut, 60 by
#                              default, TIMEOUT_BIG for the 1 GB rows, 120 by default)
#   ROWS="empty 1MB 10MB" EDITORS="kivedit geany" bench/peers.sh 1     only these rows and editors
# Rows: empty 1MB 10MB 100MB line20MB 1GB line1GB (lines of ~70 characters or one line,
# ISO 8859-2). Prints a table of medians (time until the window shows the file and the
# process goes idle / peak memory) with our ratio to the best peer per row; "refused"
# when no window of the editor is named after the file once it is idle (it put up a
# message or a question instead). In the first run in which an editor opened the file,
# bench/keylatency.py then types with XTEST at the start and at the end of the text and
# times each key to the window's next repaint (X DAMAGE; KEY_TIMEOUT seconds at most, 10
# by default): a second table of median / p99 ms. Both go to bench/results/peers.md.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
timeout=${TIMEOUT:-60}
timeout_big=${TIMEOUT_BIG:-120}
key_timeout=${KEY_TIMEOUT:-10}
all_rows=(empty 1MB 10MB 100MB line20MB 1GB line1GB)
read -ra inputs <<< "${ROWS:-${all_rows[*]}}"
for r in "${inputs[@]}"; do
  [[ " ${all_rows[*]} " == *" $r "* ]] || { echo "unknown row $r; rows: ${all_rows[*]}"; exit 1; }
done
"$here/scripts/deps" || exit 1
"$here/scripts/build" >/dev/null || exit 1
peers=(geany featherpad mousepad gedit)
missing=()
for p in "${peers[@]}"; do command -v "$p" >/dev/null || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || true
fi

work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null && wait ${xvfb:-}; rm -rf "$work"' EXIT
python3 "$here/bench/inputs.py" "$work" "${inputs[@]}"

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; kill -0 $xvfb 2>/dev/null || { echo "Xvfb did not start"; exit 1; }; done
export DISPLAY=:$(cat "$work/display")
export KIVEDIT_STORE=$work/store.sqlite

command_for() {
  case $1 in
    kivedit) echo "$here/build/kivedit" ;;
    geany) echo "geany --new-instance --no-session --no-plugins --no-msgwin" ;;
    featherpad) echo "featherpad --standalone" ;;
    mousepad) echo "mousepad --disable-server --encoding=ISO-8859-2" ;;  # else it asks which
    gedit) echo "gedit --standalone" ;;
  esac
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }

# Whether a visible window of process $1 has the name of file $2 in its title.
shows_file() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null | grep -qF "$(basename "$2")" && return 0
  done
  return 1
}

# One run: seconds until a window of the process is shown and the process has used no CPU
# for half a second (cut after $3 seconds), and its peak memory in MiB. Prints "SECONDS MIB",
# "cut MIB", "refused MIB" or "failed 0". With a fourth argument, a run that opened the file
# then types into it and writes the keystroke figures to that file.
measure() {
  local editor=$1 file=$2 timeout=$3 keys=${4:-}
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
  local result=cut
  if [ $quiet -ge 5 ] && ! shows_file $pid "$file"; then result=refused
  elif [ $quiet -ge 5 ]; then
    result=$(printf "%.2f" "$(echo "$end - $start" | bc)")
    if [ -n "$keys" ]; then
      /usr/bin/python3 "$here/bench/keylatency.py" $pid start end --timeout "$key_timeout" > "$keys" 2>/dev/null ||
        echo "start failed" > "$keys"
    fi
  fi
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -f "$file~"
  echo "$result $peak"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "cut"; else print a[int((NR + 1) / 2)]}'; }

editors=()
for e in ${EDITORS:-kivedit ${peers[*]}}; do
  { [ "$e" = kivedit ] || command -v "$e" >/dev/null; } && editors+=("$e")
done
numeric() { [[ $1 =~ ^[0-9.]+$ ]]; }
out="$here/bench/results/peers.md"
{
  echo "Median seconds until the window shows the file and goes idle / peak MiB ($runs runs, cut at ${timeout} s," \
    "at ${timeout_big} s for the 1 GB rows)."
  echo
  printf "| input |"; for e in "${editors[@]}"; do printf " %s |" "$e"; done; echo " ours / best peer |"
  printf "|---|"; for _ in "${editors[@]}"; do printf -- "---|"; done; echo "---|"
} > "$out"
ratio() {  # ours / best of the rest, from a list of numbers or words; ours first
  local ours=$1 best="" t
  shift
  [ "${editors[0]}" = kivedit ] || ours=""
  for t in "$@"; do numeric "$t" && { [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; } && best=$t; done
  if numeric "$ours" && [ -n "$best" ]; then printf "%.2fx" "$(echo "scale=4; $ours / $best" | bc)"; else echo "n/a"; fi
}

for input in "${inputs[@]}"; do
  row="| $input |"
  medians=()
  cut=$timeout
  case $input in 1GB | line1GB) cut=$timeout_big ;; esac
  for editor in "${editors[@]}"; do
    times=()
    mems=()
    keys="$work/keys-$editor-$input"
    for _ in $(seq "$runs"); do
      read -r t m < <(measure "$editor" "$work/$input.txt" "$cut" "$([ -s "$keys" ] || echo "$keys")")
      times+=("$t")
      [ "$t" = failed ] || mems+=("$m")
      [ "$t" = cut ] || [ "$t" = refused ] && break  # one is enough to know
    done
    # A cut or refused run decides; a run that failed to start counts only if all did.
    t=$(printf "%s\n" "${times[@]}" | grep -E '^[0-9.]+$' | median)
    numeric "$t" || t=failed
    [ "${times[-1]}" = cut ] || [ "${times[-1]}" = refused ] && t=${times[-1]}
    m=$(printf "%s\n" "${mems[@]}" | median)
    numeric "$m" || m=0
    if numeric "$t"; then row="$row $t s / $m MiB |"; else row="$row $t / $m MiB |"; fi
    medians+=("$t")
  done
  echo "$row $(ratio "${medians[@]}") |" >> "$out"
done

{
  echo
  echo "Keystrokes in the first run in which each editor opened the file: median / p99 ms from a letter sent"
  echo "with XTEST to the window's next repaint (X DAMAGE), 30 letters 100 ms apart after 3 warm-up ones, caret"
  echo "moved with Ctrl+Home or Ctrl+End; \"cut\" when a key brought no repaint within ${key_timeout} s, \"-\" when"
  echo "the file did not open."
  echo
  printf "| input, caret |"; for e in "${editors[@]}"; do printf " %s |" "$e"; done; echo " ours / best peer (median) |"
  printf "|---|"; for _ in "${editors[@]}"; do printf -- "---|"; done; echo "---|"
  for input in "${inputs[@]}"; do
    for place in start end; do
      row="| $input, $place |"
      medians=()
      for editor in "${editors[@]}"; do
        read -r _ med p99 < <(grep "^$place " "$work/keys-$editor-$input" 2>/dev/null || echo "$place -")
        if numeric "$med"; then row="$row $med / $p99 |"; else row="$row $med |"; fi
        medians+=("$med")
      done
      echo "$row $(ratio "${medians[@]}") |"
    done
  done
} >> "$out"
cat "$out"

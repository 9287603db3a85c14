#!/usr/bin/env bash
# End-to-end with large and odd files: 100 MB of lines, a 20 MB single line, NUL bytes only,
# every byte value, each with word wrap on and off. The real program under Xvfb loads each file, takes
# typed text at the start, saves with Ctrl+S within the normal waits, and the source
# must hold exactly the typed text followed by the original bytes through both maps.
set -euo pipefail
export PYTHONPATH="$(cd "$(dirname "$0")" && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1  # maps.py
binary=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export KIVEDIT_STORE="$work/store.sqlite"

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(5)
words = [w.encode("iso8859-2") for w in "šťastný žiak ľadová ťava riadok slovo text".split()]
out = bytearray()
while len(out) < 100 << 20:
    out += b" ".join(random.choice(words) for _ in range(9)) + b"\r\n"
open(f"{work}/big.txt", "wb").write(bytes(out))
line = bytearray()
while len(line) < 20 << 20:
    line += random.choice(words) + b" "
open(f"{work}/line.txt", "wb").write(bytes(line[: 20 << 20]))
open(f"{work}/nuls.txt", "wb").write(bytes(1 << 20))
open(f"{work}/bytes.txt", "wb").write(bytes(range(256)) * 4096)
PY

exec xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$binary" "$work" <<'INNER'
set -euo pipefail
binary=$1
work=$2
passed=0
failed=0

expect_saved() {  # the source equals "Hi" + map(map(original))
  python3 - "$1" "$2" <<'PY'
import sys
from maps import LOAD_THEN_SAVE
saved, original = sys.argv[1], sys.argv[2]
expected = b"Hi" + open(original, "rb").read().translate(LOAD_THEN_SAVE)
actual = open(saved, "rb").read()
if actual != expected:
    first = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    sys.exit(f"{saved}: differs at offset {first} ({len(actual)} bytes, expected {len(expected)})")
PY
}

answer_box() {  # Enter on the box the program shows (its caption is the bare title)
  local box
  box=$(timeout 60 xdotool search --sync --onlyvisible --name "^Editor 8859-2\$" | head -n1)
  xdotool windowfocus --sync "$box"
  sleep 0.3
  xdotool key Return
  sleep 0.3
}

run_case() {  # file, wrap toggles (0: start state, wrap on; 2: wrap off)
  local name=$1 toggles=$2
  cp "$work/$name" "$work/case.txt"
  cp "$work/$name" "$work/original.txt"
  "$binary" "$work/case.txt" 2>>"$work/stderr.log" &
  local pid=$!
  local window
  window=$(timeout 120 xdotool search --sync --onlyvisible --name "Editor 8859-2 - case.txt~" | head -n1)
  # Every byte value: told at the first open about those that read differently; the store
  # remembers it, so the second start on the same file asks nothing.
  if [ "$name" = bytes.txt ] && [ "$toggles" = 0 ]; then answer_box; fi
  xdotool windowfocus --sync "$window"
  for _ in $(seq "$toggles"); do
    # A toggle lays a long line out again; on a loaded machine the menu opens late, and a
    # Return sent before it opens goes into the text.
    xdotool mousemove --window "$window" 210 8 click 1
    sleep 1
    xdotool key Down Return
    sleep 1
  done
  xdotool type --delay 50 "Hi"
  xdotool key ctrl+s  # "Hi" reads the same in the file: no question before the save
  local waited=0
  while [ -e "$work/case.txt~" ] && [ $waited -lt 1200 ]; do sleep 0.1; waited=$((waited + 1)); done
  if expect_saved "$work/case.txt" "$work/original.txt"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $name with $toggles wrap toggles"
    failed=$((failed + 1))
  fi
  import -window root "$work/$name-$toggles.png" || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

for file in nuls.txt bytes.txt line.txt big.txt; do
  for toggles in 0 2; do run_case "$file" "$toggles"; done
done
echo "large e2e: $passed passed, $failed failed"
[ $failed -eq 0 ]
INNER

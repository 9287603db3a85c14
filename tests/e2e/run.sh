#!/usr/bin/env bash
# End-to-end: the real program under Xvfb, driven with xdotool. Loads a file that holds
# every byte value, types, saves with Ctrl+S, checks the source byte for byte, quits
# with Alt+F4, and keeps a screenshot in the work folder.
set -euo pipefail
binary=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export KIVEDIT_STORE="$work/store.sqlite"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
text = "Šťastný žiak, ľadová Ťava\r\nriadok dva\n".encode("iso8859-2")
open(f"{work}/doc.txt", "wb").write(text + bytes(range(256)))
PY

exec xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$binary" "$work" <<'INNER'
set -euo pipefail
binary=$1
work=$2
"$binary" "$work/doc.txt" 2>"$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# Answers the box the program shows (its caption is the bare title) with Enter.
answer_box() {
  local box
  box=$(timeout 10 xdotool search --sync --onlyvisible --name "^Editor 8859-2\$" | head -n1)
  xdotool windowfocus --sync "$box"
  sleep 0.3
  import -window root "$work/screenshot-$1.png"
  xdotool key Return
  sleep 0.3
}

window=$(xdotool search --sync --onlyvisible --name "Editor 8859-2 - doc.txt~" | head -n1)
answer_box opened        # the file holds bytes the editor shows as other characters: OK
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 30 "Hello "
xdotool key --delay 50 ctrl+s
answer_box before-save   # ... and that the file will read differently: Save anyway
for _ in $(seq 50); do [ -e "$work/doc.txt~" ] || break; sleep 0.1; done
sleep 0.3
import -window root "$work/screenshot.png"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
iso = "Šťastný žiak, ľadová Ťava\r\nriadok dva\n".encode("iso8859-2") + bytes(range(256))
load = {0xA9: 0x8A, 0xAB: 0x8D, 0xAE: 0x8E, 0xB5: 0xBE, 0xB9: 0x9A, 0xBB: 0x9D, 0xBE: 0x9E}
save = {v: k for k, v in load.items()}
expected = b"Hello " + bytes(save.get(load.get(b, b), load.get(b, b)) for b in iso)
actual = open(f"{work}/doc.txt", "rb").read()
if actual != expected:
    first = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    sys.exit(f"saved source differs at offset {first}: {len(actual)} bytes, expected {len(expected)}")
PY
[ ! -e "$work/doc.txt~" ] || { echo "working copy still there after Save"; exit 1; }

xdotool windowfocus --sync "$window"  # no window manager gives it back after the box
xdotool key alt+F4
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "Alt+F4 did not close the window"; exit 1; fi

# A crash after typing: the text kept while typing paused is offered at the next start,
# and a second window meanwhile is told that the file is being edited.
printf 'first line\n' > "$work/crash.txt"
"$binary" "$work/crash.txt" 2>>"$work/stderr.log" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name "Editor 8859-2 - crash.txt~" | head -n1)
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 30 "kept "
for _ in $(seq 80); do grep -q "kept" "$work/crash.txt~" 2>/dev/null && break; sleep 0.1; done
grep -q "kept first line" "$work/crash.txt~" || { echo "the typed text was not kept in the working copy"; exit 1; }

"$binary" "$work/crash.txt" 2>>"$work/stderr.log" &
second=$!
sleep 1.5
import -window root "$work/screenshot-second-window.png"
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name "Editor 8859-2 - crash.txt~" >/dev/null || true
kill $second 2>/dev/null || true
grep -q "kept first line" "$work/crash.txt~" || { echo "the second window touched the working copy"; exit 1; }

kill -9 $pid
wait $pid 2>/dev/null || true
"$binary" "$work/crash.txt" 2>>"$work/stderr.log" &
pid=$!
sleep 1.5
import -window root "$work/screenshot-recover.png"
xdotool key Return   # Recover is the default answer
window=$(xdotool search --sync --onlyvisible --name "Editor 8859-2 - crash.txt~" | head -n1)
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --delay 50 ctrl+s
for _ in $(seq 50); do [ -e "$work/crash.txt~" ] || break; sleep 0.1; done
[ "$(cat "$work/crash.txt")" = "kept first line" ] || { echo "the recovered text was not saved: $(cat "$work/crash.txt")"; exit 1; }
xdotool key alt+F4
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
trap - EXIT
echo "e2e: 2 passed, 0 failed"
INNER

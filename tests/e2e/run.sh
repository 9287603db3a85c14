#!/usr/bin/env bash
# End-to-end: the real program under Xvfb, driven with xdotool. Loads a file that holds
# every byte value, types, saves with Ctrl+S, checks the source byte for byte, quits
# with Alt+F4, and keeps a screenshot in the work folder. Then opens a file whose name
# looks like a Qt option, and looks at the frames of the Find dialog, a notice and the
# About box. Last, two starts on one Slovak file show its Open box once, and Alt chords type
# nothing while AltGr does.
set -euo pipefail
export PYTHONPATH="$(cd "$(dirname "$0")" && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1  # maps.py
binary=$(realpath "$1")
work=$(realpath -m "$2")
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
xdotool key --delay 50 ctrl+s  # "Hello " reads the same in the file: no box
for _ in $(seq 50); do [ -e "$work/doc.txt~" ] || break; sleep 0.1; done
sleep 0.3
import -window root "$work/screenshot.png"

python3 - "$work" <<'PY'
import sys
from maps import LOAD_THEN_SAVE
work = sys.argv[1]
iso = "Šťastný žiak, ľadová Ťava\r\nriadok dva\n".encode("iso8859-2") + bytes(range(256))
expected = b"Hello " + iso.translate(LOAD_THEN_SAVE)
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

# Every argument is part of the path, also one that Qt would take as its own option.
printf 'x' >"$work/-reverse a.txt"
(cd "$work" && exec "$binary" -reverse a.txt 2>"$work/stderr-options.log") &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - -reverse a.txt~" | head -n1) || true
[ -n "$window" ] || { echo "'-reverse a.txt' was not opened as one file name"; exit 1; }
[ -e "$work/-reverse a.txt~" ] || { echo "no working copy of '-reverse a.txt'"; exit 1; }
xdotool windowfocus --sync "$window"

# Small dialogs and message boxes: a fixed size (no maximise), and room for the caption.
fixed_width() {  # prints the window's width when its minimum and maximum sizes agree
  xprop -id "$1" WM_NORMAL_HINTS | python3 -c '
import re, sys
hints = sys.stdin.read()
low = re.search(r"minimum size: (\d+) by (\d+)", hints)
high = re.search(r"maximum size: (\d+) by (\d+)", hints)
sys.exit(1) if not (low and high and low.groups() == high.groups()) else print(low.group(1))'
}
xdotool key ctrl+f
find=$(timeout 20 xdotool search --sync --onlyvisible --name '^Find$' | head -n1) || true
[ -n "$find" ] || { echo "Ctrl+F showed no Find dialog"; exit 1; }
fixed_width "$find" >/dev/null || { echo "the Find dialog can be resized (and maximised)"; exit 1; }
sleep 0.3
xdotool type --delay 30 "zzz"
xdotool key Return
notice=$(timeout 20 xdotool search --sync --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
[ -n "$notice" ] || { echo "no not-found notice"; exit 1; }
width=$(fixed_width "$notice") || { echo "the notice can be resized"; exit 1; }
[ "$width" -ge 200 ] || { echo "the notice is $width pixels wide: too narrow for its caption"; exit 1; }
xdotool key Return
sleep 0.3
xdotool key Escape
sleep 0.3

# The About box: a caption without buttons or window menu (the Motif hints allow no
# minimise, maximise or close and ask for no such decoration), and a fixed size.
xdotool windowfocus --sync "$window"
xdotool key Menu
sleep 0.5
xdotool key b
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^About KIV Editor$' | head -n1) || true
[ -n "$about" ] || { echo "the context menu showed no About box"; exit 1; }
fixed_width "$about" >/dev/null || { echo "the About box can be resized (and maximised)"; exit 1; }
xprop -id "$about" _MOTIF_WM_HINTS | python3 -c '
import re, sys
hints = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", sys.stdin.read().split("=", 1)[-1])]
flags, functions, decorations = (hints + [0, 0, 0])[:3]
if not flags & 1 or functions & 1 or functions & (0x08 | 0x10 | 0x20):
    sys.exit(f"the About box allows minimise, maximise or close: Motif hints {hints}")
if flags & 2 and (decorations & 1 or decorations & (0x10 | 0x20 | 0x40)):
    sys.exit(f"the About box asks for caption buttons or a window menu: Motif hints {hints}")'
import -window root "$work/screenshot-about.png"
xdotool key Return
sleep 0.3
xdotool windowfocus --sync "$window"
xdotool key alt+F4
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "Alt+F4 did not close the window"; exit 1; fi
trap - EXIT

# A file name in ISO 8859-2 ("škola.txt"), not UTF-8: opened from the command line, shown readably,
# saved under its own bytes.
iso_name=$(printf '\271kola.txt')
printf 'riadok\n' >"$work/$iso_name"
"$binary" "$work/$iso_name" 2>>"$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - škola.txt~" | head -n1) || true
[ -n "$window" ] || { echo "the ISO 8859-2 file name was not opened or not shown readably"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool type --delay 30 "nov"
xdotool key --delay 50 ctrl+s
for _ in $(seq 50); do [ -e "$work/$iso_name~" ] || break; sleep 0.1; done
[ "$(cat "$work/$iso_name")" = "novriadok" ] || { echo "the file with the ISO 8859-2 name was not saved"; exit 1; }
xdotool key alt+F4
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
trap - EXIT

# The Open box's promise outlives the program: two starts on a file whose own "Ľ" shows as
# "Ą", one box in all.
printf '\245ubom\355r a \245ubica\n' >"$work/mena.txt"
for start in first second; do
  "$binary" "$work/mena.txt" 2>>"$work/stderr.log" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - mena.txt~" | head -n1) || true
  [ -n "$window" ] || { echo "mena.txt did not open at the $start start"; exit 1; }
  sleep 1.5
  box=$(xdotool search --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
  if [ "$start" = first ]; then
    [ -n "$box" ] || { echo "no box at the first open of mena.txt"; exit 1; }
    answer_box read-back-first
  elif [ -n "$box" ]; then
    import -window root "$work/screenshot-read-back-again.png"
    echo "the box about mena.txt came again at the second start"
    exit 1
  fi
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "Alt+F4 did not close mena.txt at the $start start"; exit 1; fi
  trap - EXIT
done

# Alt chords that are no menu's access key type nothing; AltGr (the third-level shift, which
# Slovak and Czech keyboards need for @ [ ] { } \) keeps typing: Xvfb's layout gives V no third
# level, so AltGr+V types "v".
printf 'x\n' >"$work/keys.txt"
"$binary" "$work/keys.txt" 2>>"$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - keys.txt~" | head -n1) || true
[ -n "$window" ] || { echo "keys.txt did not open"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --delay 80 alt+o alt+s alt+1 ctrl+alt+o
xdotool keydown ISO_Level3_Shift key v keyup ISO_Level3_Shift
xdotool key --delay 50 ctrl+s
for _ in $(seq 50); do [ -e "$work/keys.txt~" ] || break; sleep 0.1; done
[ "$(cat "$work/keys.txt")" = "vx" ] || { echo "keys.txt holds $(cat "$work/keys.txt"), not vx"; exit 1; }
xdotool key alt+F4
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
trap - EXIT

"$binary" --help | grep -q '^Usage: kivedit' || { echo "--help no longer answers"; exit 1; }
echo "e2e: 7 passed, 0 failed"
INNER

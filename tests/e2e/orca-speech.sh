#!/usr/bin/env bash
# By hand, not in the test run: what a screen reader says for each key. Starts Xvfb, the
# accessibility bus, Orca (Debian's `orca`, speech server off, every utterance in its
# debug log) and the program on a Slovak text, sends one xdotool key line per step and
# prints what Orca spoke for it. A step "rightclick" clicks the right mouse button in the text,
# a step "main" gives the main window the focus again (there is no window manager to do it
# when a dialog closes).
#   tests/e2e/orca-speech.sh build/kivedit WORK <<<$'shift+F10\nEscape\nrightclick\nEscape'
set -euo pipefail
command -v orca >/dev/null || { echo "orca is not installed (apt-get install orca)"; exit 1; }
binary=$(realpath "$1")
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/prefs"
printf '\xa9\xbbastn\xfd \xbeiak a \xb5adov\xe1 \xbbava\nriadok dva\n' >"$work/doc.txt"
cat >"$work/steps"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 KIVEDIT_STORE="$work/store.sqlite"
xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -s "$binary" "$work" <<'INNER' >"$work/session.log" 2>&1
binary=$1
work=$2
orca --disable speech -u "$work/prefs" --debug-file "$work/orca.log" &
reader=$!
sleep 4
"$binary" "$work/doc.txt" 2>"$work/stderr.log" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - doc.txt~" | head -n1)
xdotool windowfocus --sync "$window"
sleep 2
step=0
while read -r keys; do
  [ -n "$keys" ] || continue
  step=$((step + 1))
  echo "$(date +%H:%M:%S.%N | cut -c1-15) $keys" >>"$work/marks"
  if [ "$keys" = rightclick ]; then
    xdotool mousemove --window "$window" 300 200 click 3
  elif [ "$keys" = main ]; then
    xdotool windowfocus --sync "$window"
  else
    xdotool key --delay 80 $keys
  fi
  sleep 1.3
  import -window root "$work/step$step.png"
done <"$work/steps"
kill $pid
sleep 1
kill $reader  # its log is complete only once it ends
sleep 1
INNER
# The log is written late: each utterance goes to the step whose time span holds it.
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
marks = [line.rstrip("\n").split(" ", 1) for line in open(f"{work}/marks")]
spoken = [(m.group(1)[:15], m.group(2).strip())
          for m in (re.match(r"(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?'?\{", line)
                    for line in open(f"{work}/orca.log", encoding="utf-8", errors="replace")) if m]
for i, (start, keys) in enumerate(marks):
    end = marks[i + 1][0] if i + 1 < len(marks) else "99"
    print(f"{keys:12} -> " + " | ".join(text for at, text in spoken if start <= at < end))
PY

#!/usr/bin/env bash
# End-to-end: the real program on an accessibility bus under Xvfb, its tree walked as a
# screen reader walks it (tests/e2e/accessibility.py, with the system's python3, which
# has pyatspi).
set -euo pipefail
binary=$(realpath "$1")
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work"
export KIVEDIT_STORE="$work/store.sqlite"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing (scripts/deps)"; exit 1; }
# A Slovak text on the server (ISO 8859-2) whose letters all have their own form in the editor.
printf '\xa9\xbbastn\xfd \xbeiak\r\nriadok dva\n' >"$work/doc.txt"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -s "$binary" "$work" "$here" <<'INNER'
set -euo pipefail
binary=$1
work=$2
here=$3
"$binary" "$work/doc.txt" 2>"$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - doc.txt~" | head -n1)
xdotool windowfocus --sync "$window"
sleep 0.5
/usr/bin/python3 "$here/accessibility.py"
INNER

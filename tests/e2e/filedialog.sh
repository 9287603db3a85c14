#!/usr/bin/env bash
# End-to-end: the Open and Save as dialog in the real program under Xvfb, on an
# accessibility bus. Opens "Žiadosť.txt" whose name is ISO 8859-2 bytes, saves it as
# another existing ISO 8859-2-named file, and checks that both names were kept byte for
# byte; walks the dialog as a screen reader does (tests/e2e/filedialog.py) and keeps a
# screenshot of the list in the work folder.
set -euo pipefail
binary=$(realpath "$1")
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work/texts"
export KIVEDIT_STORE="$work/store.sqlite"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing (scripts/deps)"; exit 1; }
printf 'riadok\n' >"$work/texts/$(printf '\256iados\273.txt')"      # Žiadosť.txt in ISO 8859-2
printf 'star\341 verzia\n' >"$work/texts/$(printf '\251t\372dia.txt')"  # Štúdia.txt in ISO 8859-2
printf 'x\n' >"$work/texts/a.txt"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -s "$binary" "$work" "$here" <<'INNER'
set -euo pipefail
binary=$1
work=$2
here=$3
(cd "$work/texts" && exec "$binary") 2>"$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Editor 8859-2 - " | head -n1)
xdotool windowfocus --sync "$window"
sleep 0.5
/usr/bin/python3 "$here/filedialog.py" "$work"
INNER

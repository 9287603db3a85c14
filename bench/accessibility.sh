#!/usr/bin/env bash
# The keystroke in a 50 MB file with and without assistive technology, each run beside a
# plain QScintilla control in the same process (build/bench/accessibility_keys_bench):
#   bench/accessibility.sh [build folder]
# The second run has an accessibility bus and a listener for the text and caret events,
# as a screen reader has, so that the program really sends them.
set -euo pipefail
build=$(realpath "${1:-build}")
bench="$build/bench/accessibility_keys_bench"
[ -x "$bench" ] || { echo "build it first: scripts/build"; exit 1; }

echo "== no assistive technology"
env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$bench"

echo "== a screen reader's listener on the accessibility bus"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
    /usr/bin/python3 -c "
import pyatspi
pyatspi.Registry.registerEventListener(lambda e: None, \"object:text-changed\", \"object:text-caret-moved\",
                                       \"object:text-selection-changed\")
pyatspi.Registry.start()" &
    listener=$!
    sleep 1
    "$0"
    kill $listener' "$bench"

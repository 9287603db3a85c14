#!/usr/bin/env bash
# End-to-end on a server: the real program under Xvfb edits a file on sshfs (idmap=user) and
# on Samba through GVfs's FUSE bridge, both started on the loopback by tests/servers/mounts.sh
# (its ROWS takes only these two). For each: a file with Slovak ISO 8859-2 text in CRLF lines
# and every byte value is put in the folder on the server's side; the program opens it
# through the mount (the Open box is answered), "Hello " is typed, the pause save must bring
# the text into the working copy on the server, Ctrl+S must leave the file's exact bytes on the
# server and no working copy, and Alt+F4 must close the window and leave nothing but the file.
# Screenshots (WORK/screenshot-ROW-STEP.png) with the caption at each (captions-ROW.tsv: no
# window manager draws it), the program's errors and the servers' logs stay in
# WORK (the second argument).
# Needs root and /dev/fuse to start and mount the servers; exits 77 (skipped) without them, or
# when a row cannot be mounted, but under CI=true a skip is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1  # share.py, maps.py
binary=$(realpath "$1")
work=$(realpath -m "$2")
mounts=$here/../servers/mounts.sh
rows="sshfs-idmap gvfs-smb"

not_run() {  # reason
  if [ "${CI:-}" = true ]; then
    echo "share e2e: $1; under CI this must run"
    exit 1
  fi
  echo "share e2e: skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || not_run "needs root to start the servers"
[ -c /dev/fuse ] || not_run "no /dev/fuse"

servers=$work/servers
# An earlier run that was killed may have left its mounts: take them down before removing.
[ -d "$servers" ] && bash "$mounts" down "$servers"
rm -rf --one-file-system "$work"
mkdir -p "$work"
export KIVEDIT_STORE="$work/store.sqlite"  # the language store stays local

trap 'bash "$mounts" down "$servers"' EXIT
ROWS=$rows bash "$mounts" up "$servers" 2>"$work/servers.log"

skipped=
ready=()
for name in $rows; do
  state= note=
  IFS=$'\t' read -r _ state mount server _ note < <(awk -F'\t' -v n="$name" '$1 == n' "$servers/mounts.tsv") || true
  if [ "${state:-}" = mounted ]; then
    ready+=("$name" "$mount" "$server")
  else
    echo "share e2e: $name skipped: ${note:-not listed}"
    skipped="$skipped $name"
  fi
done
[ ${#ready[@]} -gt 0 ] || not_run "no row could be mounted:$skipped"

status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$binary" "$work" "${ready[@]}" <<'INNER' || status=$?
set -euo pipefail
binary=$1
work=$2
shift 2
pid=
trap '[ -z "$pid" ] || kill $pid 2>/dev/null || true' EXIT

fail() { echo "share e2e: $row: $*"; import -window root "$work/screenshot-$row-failed.png" || true; exit 1; }

# Waits up to $1 seconds for a command to succeed.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
gone() { [ ! -e "$1" ]; }
# A screenshot, and the main window's caption beside it (no window manager draws it).
shot() {  # step
  import -window root "$work/screenshot-$row-$1.png"
  local caption
  caption=$(xdotool getwindowname "$window")
  printf '%s\t%s\n' "$1" "$caption" >>"$work/captions-$row.tsv"
  [ "$caption" = "Editor 8859-2 - doc.txt~" ] || fail "the caption reads '$caption' at $1"
}
only_the_file() { [ "$(ls -A "$1")" = doc.txt ]; }

while [ $# -gt 0 ]; do
  row=$1 mount=$2 server=$3
  shift 3
  started=$SECONDS
  # A folder of this run's own on the server, as the server's account's.
  folder=e2e-share.$$
  mkdir "$server/$folder"
  chown --reference="$server" "$server/$folder"
  python3 -m share put "$server/$folder/doc.txt" "$server"
  file=$mount/$folder/doc.txt
  within 15 test -e "$file" || fail "$file did not appear on the mount"

  "$binary" "$file" 2>"$work/stderr-$row.log" &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Editor 8859-2 - doc.txt~\$" | head -n1) ||
    true
  [ -n "$window" ] || fail "no window 'Editor 8859-2 - doc.txt~' (stderr: $(head -c 400 "$work/stderr-$row.log"))"
  # The file holds bytes that the editor shows as other characters: a box, answered OK.
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
  [ -n "$box" ] || fail "no box about the characters shown differently"
  xdotool windowfocus --sync "$box"
  sleep 0.3
  shot opened
  xdotool key Return
  sleep 0.3
  xdotool search --onlyvisible --name '^Editor 8859-2$' >/dev/null &&
    fail "a second box after the Open box (see screenshot-$row-failed.png)"
  python3 -m share copy "$server/$folder/doc.txt~" >/dev/null 2>&1 &&
    fail "the working copy holds the typed text before anything was typed"

  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool type --delay 30 "Hello "
  # The pause save, a few seconds after the typing stops, writes the text into doc.txt~ on
  # the server.
  within 40 python3 -m share copy "$server/$folder/doc.txt~" 2>/dev/null ||
    fail "40 s after the typing: $(python3 -m share copy "$server/$folder/doc.txt~" 2>&1)"
  sleep 0.3
  shot pause-saved

  xdotool windowfocus --sync "$window"
  xdotool key --delay 50 ctrl+s  # "Hello " reads the same in the file: no box
  within 30 gone "$server/$folder/doc.txt~" || fail "the working copy is still on the server 30 s after Ctrl+S"
  python3 -m share saved "$server/$folder/doc.txt" || fail "Save did not put the exact bytes on the server"
  sleep 0.3
  shot saved

  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  within 20 eval '! kill -0 $pid 2>/dev/null' || fail "Alt+F4 did not close the window"
  pid=
  # Nothing left beside the file: no lock file, temporary or hidden name of a removed open file.
  within 10 only_the_file "$server/$folder" || fail "left on the server: $(ls -A "$server/$folder" | tr '\n' ' ')"
  python3 -m share saved "$server/$folder/doc.txt" || fail "the file changed at the close"
  echo "share e2e: $row passed in $((SECONDS - started)) s"
done
INNER

[ $status -eq 0 ] || exit $status
[ -z "$skipped" ] || not_run "rows not mounted:$skipped (see $work/servers.log)"
echo "share e2e: passed on $rows"

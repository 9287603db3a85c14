#!/usr/bin/env bash
# End-to-end in a team's folder (setgid, writable by the group): the real window runs as
# alice while mallory, another member, acts in the middle of her steps.
#  1. The moment a temporary file of alice's appears (the working copy's new file, as Save
#     begins), mallory puts a link to alice's
#     ~/.bashrc at the name of the file she edits. Ctrl+S asks, naming the link; Cancel
#     (the default) leaves both files as they were and the text in the working copy.
#  2. After a pause save, mallory makes the source a link to alice's private key; alice
#     closes and answers No. The working copy goes; nothing reads the key.
#  3. mallory makes a subfolder minutes/ (hers) holding report.txt; alice saves her draft as
#     minutes/report.txt. While the question whether to replace it is up, mallory swaps
#     report.txt for a link to alice's ~/.bashrc; alice answers Replace, and Overwrite to
#     the question that then names the link. ~/.bashrc is never written, nor at a later Save.
# Needs root to play two users; exits 77 (skipped) without it.
# The two users must reach their folders and the program they run, wherever the clone lies
# (root's home, a mktemp -d folder): the folders are made under /tmp, the program and its
# help file are copied there, and the screenshots and the program's errors are put into
# RESULTS (the second argument) at the end.
set -euo pipefail
built=$(realpath "$1")
results=$(realpath -m "$2")
[ "$(id -u)" -eq 0 ] || { echo "folder e2e: needs root to play two users"; exit 77; }
rm -rf "$results"
mkdir -p "$results"
work=$(mktemp -d /tmp/kivedit-e2e-folder.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir -p "$work/shared" "$work/home" "$work/bin"
binary=$work/bin/kivedit
cp "$built" "$binary"
if [ -f "$(dirname "$built")/KivEdit.Hlp" ]; then cp "$(dirname "$built")/KivEdit.Hlp" "$work/bin/"; fi
chmod -R a+rX "$work/bin"
if ! setpriv --reuid=4101 --regid=4111 --groups=4111,4100 "$binary" --version >/dev/null 2>&1; then
  echo "folder e2e: another user cannot run the program from $work/bin (is /tmp mounted noexec?)"
  exit 77
fi
team=4100
chown 0:$team "$work/shared"
chmod 02775 "$work/shared"
chown 4101:4111 "$work/home"
chmod 0700 "$work/home"
printf 'alice settings\n' >"$work/home/bashrc"
printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\n' >"$work/home/id_ed25519"
# Big enough (21 MB) that Save is still at work when mallory's swap lands.
{ printf 'riadok jeden\n'; head -c 21000000 /dev/zero | tr '\0' 'a' | fold -w 70; } >"$work/shared/notes.txt"
printf 'plan na zajtra\n' >"$work/shared/todo.txt"
printf 'zapisnica z porady\n' >"$work/shared/draft.txt"
mkdir "$work/shared/minutes"
printf "mallory's minutes\n" >"$work/shared/minutes/report.txt"
chown -R 4102:$team "$work/shared/minutes"
chmod 02775 "$work/shared/minutes"
chmod 0664 "$work/shared/minutes/report.txt"
chown 4101:4111 "$work/home/bashrc" "$work/home/id_ed25519"
chown 4101:$team "$work/shared/notes.txt" "$work/shared/todo.txt" "$work/shared/draft.txt"
chmod 0600 "$work/home/bashrc" "$work/home/id_ed25519"
chmod 0664 "$work/shared/notes.txt" "$work/shared/todo.txt" "$work/shared/draft.txt"

rc=0
xvfb-run -a -s "-ac -screen 0 1024x768x24" bash -s "$binary" "$work" <<'INNER' || rc=$?
set -euo pipefail
binary=$1
work=$2
as_alice() { HOME="$work/home" KIVEDIT_STORE="$work/home/store.sqlite" setpriv --reuid=4101 --regid=4111 --groups=4111,4100 "$@"; }
as_mallory() { setpriv --reuid=4102 --regid=4112 --groups=4112,4100 "$@"; }
fail() { echo "folder e2e: $*"; import -window root "$work/screenshot-failed.png" || true; exit 1; }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; pkill -u 4102 || true' EXIT

# Opens name in alice's window and gives it the keyboard.
open_as_alice() {
  as_alice "$binary" "$work/shared/$1" 2>>"$work/stderr.log" &
  pids+=($!)
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Editor 8859-2 - $1~" | head -n1) || true
  [ -n "$window" ] || fail "alice's window on $1 did not open"
  xdotool windowfocus --sync "$window"
  sleep 0.5
}

# Closes the window and answers No to the question about the unsaved text.
close_answering_no() {
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  local box
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
  [ -n "$box" ] || fail "closing asked nothing about the unsaved text"
  xdotool windowfocus --sync "$box"
  sleep 0.3
  import -window root "$work/screenshot-close-question.png"
  xdotool key alt+n
  sleep 1
}

# Runs the swap as mallory once a temporary file of ours appears in the shared folder.
attack_at_next_temporary() {
  as_mallory bash -c '
    cd "$1/shared"
    inotifywait -q -m -e create --format %f . | while read -r name; do
      case $name in .kivedit-*) mv "$2" "$2.aside"; ln -s "$3" "$2"; exit 0;; esac
    done' attack "$work" "$1" "$2" &
  pids+=($!)
  sleep 1  # the watch is set
}

open_as_alice notes.txt
attack_at_next_temporary notes.txt "$work/home/bashrc"
xdotool type --delay 30 "Hello "
xdotool key --delay 50 ctrl+s
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
[ -n "$box" ] || fail "Save asked nothing although notes.txt became a link"
xdotool windowfocus --sync "$box"
sleep 0.3
import -window root "$work/screenshot-link-question.png"
xdotool key Return  # Cancel, the default
sleep 0.5
[ "$(cat "$work/home/bashrc")" = "alice settings" ] || fail "alice's bashrc was written"
[ -L "$work/shared/notes.txt" ] || fail "Cancel replaced the link"
head -c 18 "$work/shared/notes.txt~" | grep -q "Hello riadok jeden" || fail "the text is not in the working copy"
close_answering_no

open_as_alice todo.txt
xdotool type --delay 30 "draft "
for _ in $(seq 80); do grep -q "draft" "$work/shared/todo.txt~" 2>/dev/null && break; sleep 0.1; done
grep -q "draft plan" "$work/shared/todo.txt~" || fail "no pause save"
as_mallory bash -c 'cd "$1/shared" && mv todo.txt todo.txt.aside && ln -s "$1/home/id_ed25519" todo.txt' swap "$work"
close_answering_no
# The file is somebody's link now: No keeps the window's text in the copy, for the next Open.
grep -q "draft plan" "$work/shared/todo.txt~" || fail "No dropped the text of a file that was replaced"
if grep -rqs "PRIVATE KEY" --exclude-dir=home "$work/shared"; then fail "the private key reached the shared folder"; fi
[ -L "$work/shared/todo.txt" ] || fail "No touched the link at the source's name"

# Waits for a question box and gives it the keyboard; $1: the screenshot's name.
question() {
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Editor 8859-2$' | head -n1) || true
  [ -n "$box" ] || fail "$2"
  xdotool windowfocus --sync "$box"
  sleep 0.3
  import -window root "$work/$1"
}

open_as_alice draft.txt
xdotool type --delay 30 "alice: "
xdotool key --delay 80 Menu v
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Save As$' | head -n1) || true
[ -n "$dialog" ] || fail "no Save As dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 30 "$work/shared/minutes/report.txt"
xdotool key Return
question screenshot-save-as-question.png "Save as asked nothing about mallory's report.txt"
as_mallory bash -c 'cd "$1/shared/minutes" && mv report.txt report.txt.aside && ln -s "$1/home/bashrc" report.txt' swap "$work"
xdotool key alt+r  # Replace, about the file that was there
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Editor 8859-2$' | grep -qx "$box" || break; sleep 0.1; done
bashrc_kept() { [ "$(cat "$work/home/bashrc")" = "alice settings" ]; }
question screenshot-save-as-link-question.png "the link put at report.txt was not asked about$(bashrc_kept || echo ", and alice's bashrc was written")"
xdotool key alt+o  # Overwrite: the text in place of the link
for _ in $(seq 50); do [ -f "$work/shared/minutes/report.txt" ] && [ ! -L "$work/shared/minutes/report.txt" ] && break; sleep 0.1; done
bashrc_kept || fail "Save as wrote alice's bashrc"
[ ! -L "$work/shared/minutes/report.txt" ] || fail "Overwrite left mallory's link"
grep -q "alice: zapisnica" "$work/shared/minutes/report.txt" || fail "the text is not at minutes/report.txt"
xdotool windowfocus --sync "$window"
xdotool type --delay 30 "more "
xdotool key --delay 50 ctrl+s
sleep 1
bashrc_kept || fail "the next Save wrote alice's bashrc"
grep -q "alice: more zapisnica" "$work/shared/minutes/report.txt" || fail "the next Save did not reach minutes/report.txt"
echo "folder e2e: 3 passed, 0 failed"
INNER
for kept in "$work"/*.png "$work"/*.log; do
  if [ -f "$kept" ]; then cp "$kept" "$results/"; fi
done
exit "$rc"

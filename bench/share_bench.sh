#!/usr/bin/env bash
# Open and Save of a 10 MB ISO 8859-2 file on a share, beside `cp` of the same file to,
# from and within the same folder in the same run:
#   open / cp-in     Open (the working copy made beside the file) against cp from the share
#   save / cp-out    Save after the pause save (the copy holds the text: converted into the
#                    file, the file read again for its hash on whole-second times, the copy
#                    removed) against cp to the share
#   typed / cp-out   Save right after typing (the copy written first, then as above)
#   ... / cp-within  the same against cp from the share to the same folder, which moves the
#                    bytes off the share and back as Open does (file to copy) and Save does
#                    (text to copy and file, the file read back for its hash)
#   bench/share_bench.sh [RUNS]                   (default 3; prints each run and the medians)
#   ROWS="sshfs-idmap btrfs" bench/share_bench.sh  the rows of tests/servers/mounts.sh to time
# As root: it starts the servers with tests/servers/mounts.sh in a folder of its own and stops
# them at the end, unless KIV_SERVERS_LIST names the list of servers already up.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
read -ra rows <<<"${ROWS:-sshfs-idmap sshfs-plain btrfs}"
build=${BUILD_DIR:-$here/build}
cmake --build "$build" --target share_open_save >/dev/null || exit 1
tool=$build/bench/share_open_save
work=$(mktemp -d)
servers=
cleanup() {
  [ -n "$servers" ] && "$here/tests/servers/mounts.sh" down "$servers"
  rm -rf --one-file-system "$work" "$servers"
}
trap cleanup EXIT
list=${KIV_SERVERS_LIST:-}
if [ -z "$list" ]; then
  servers=$(mktemp -d /tmp/kivbench.XXXXXX)
  "$here/tests/servers/mounts.sh" up "$servers" 2>/dev/null || exit 1
  list=$servers/mounts.tsv
fi
python3 "$here/bench/inputs.py" "$work" 10MB
file=$work/10MB.txt
[ -f "$file" ] || file=$(ls "$work"/* | head -1)

# Seconds that a command takes.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || return 1
  end=$(date +%s.%N)
  printf "%.3f" "$(echo "$end - $start" | bc)"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo - || printf "%.2f" "$(echo "$1 / $2" | bc -l)"; }

header() {
  printf "%-12s %6s %6s %6s %6s %6s %6s %6s %6s | %7s %7s %7s | %7s %7s %7s\n" row run cp-in cp-out cp-wi \
    open pause save typed open/in save/out typ/out open/wi save/wi typ/wi
}
line() {  # row run in out within open pause save typed
  printf "%-12s %6s %6s %6s %6s %6s %6s %6s %6s | %7s %7s %7s | %7s %7s %7s\n" "$1" "$2" "$3" "$4" "$5" "$6" "$7" \
    "$8" "$9" "$(ratio "$6" "$3")" "$(ratio "$8" "$4")" "$(ratio "$9" "$4")" "$(ratio "$6" "$5")" \
    "$(ratio "$8" "$5")" "$(ratio "$9" "$5")"
}
column() { cut -d' ' -f"$1" "$2" | grep -v -- - | median; }
header
for row in "${rows[@]}"; do
  mount=$(awk -F'\t' -v r="$row" '$1 == r && $2 == "mounted" {print $3}' "$list")
  if [ -z "$mount" ]; then
    echo "$row: not mounted ($(awk -F'\t' -v r="$row" '$1 == r {print $6}' "$list"))"
    continue
  fi
  folder=$mount/share-bench.$$
  mkdir -p "$folder" || continue
  : >"$work/$row.runs"
  for run in $(seq "$runs"); do
    sync
    out=$(timed cp "$file" "$folder/cp-$run.txt") || out=-
    in=$(timed cp "$folder/cp-$run.txt" "$work/in-$run.txt") || in=-
    within=$(timed cp "$folder/cp-$run.txt" "$folder/within-$run.txt") || within=-
    cp "$file" "$folder/x-$run.txt"
    sync
    said=$("$tool" "$folder/x-$run.txt" 2>&1)
    took() { sed -n "s/^$1 //p" <<<"$said" | grep . || echo -; }
    values="$in $out $within $(took open) $(took pause) $(took save) $(took typed)"
    # shellcheck disable=SC2086
    line "$row" "$run" $values
    grep '^error' <<<"$said" | sed "s/^/  $row: /"
    echo "$values" >>"$work/$row.runs"
  done
  medians=$(for f in 1 2 3 4 5 6 7; do column "$f" "$work/$row.runs"; done | tr '\n' ' ')
  # shellcheck disable=SC2086
  line "$row" median $medians
  rm -rf --one-file-system "$folder"
done

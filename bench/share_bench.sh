#!/usr/bin/env bash
# Open and Save of a 10 MB ISO 8859-2 file on a share, beside `cp` of the same file to and
# from the same folder in the same run:
#   open / cp-in    Open (the working copy made beside the file) against cp from the share
#   save / cp-out   Save (copy written, converted into the file, copy removed) against cp to it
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

printf "%-12s %4s %8s %8s %8s %8s %12s %13s\n" row run cp-out cp-in open save open/cp-in save/cp-out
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
    cp "$file" "$folder/x-$run.txt"
    sync
    said=$("$tool" "$folder/x-$run.txt" 2>&1)
    open=$(sed -n 's/^open //p' <<<"$said")
    save=$(sed -n 's/^save //p' <<<"$said")
    printf "%-12s %4s %8s %8s %8s %8s %12s %13s\n" "$row" "$run" "$out" "$in" "${open:--}" "${save:--}" \
      "$(ratio "${open:--}" "$in")" "$(ratio "${save:--}" "$out")"
    grep '^error' <<<"$said" | sed "s/^/  $row: /"
    echo "$out $in ${open:--} ${save:--}" >>"$work/$row.runs"
  done
  m_out=$(cut -d' ' -f1 "$work/$row.runs" | grep -v -- - | median)
  m_in=$(cut -d' ' -f2 "$work/$row.runs" | grep -v -- - | median)
  m_open=$(cut -d' ' -f3 "$work/$row.runs" | grep -v -- - | median)
  m_save=$(cut -d' ' -f4 "$work/$row.runs" | grep -v -- - | median)
  printf "%-12s %4s %8s %8s %8s %8s %12s %13s\n" "$row" median "$m_out" "$m_in" "$m_open" "$m_save" \
    "$(ratio "$m_open" "$m_in")" "$(ratio "$m_save" "$m_out")"
  rm -rf --one-file-system "$folder"
done

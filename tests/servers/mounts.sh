#!/usr/bin/env bash
# Real file servers on this machine's loopback, mounted as a desktop mounts them, for the
# table of tests/servers/. As root:
#
#   tests/servers/mounts.sh up DIR     starts every server and mounts it under DIR
#   tests/servers/mounts.sh down DIR   unmounts, stops the servers, removes what up made
#
# up writes DIR/mounts.tsv, a line per row, fields split by tabs:
#
#   name  state  mount  server  second  note
#
# state is "mounted" or "skipped"; mount is the folder to edit in; server is the folder on
# the server's side behind it (a change made there is a change "on the server"), second is a
# second mount of the same folder (a second desktop); "-" where there is none. note says how
# the folder is reached, or why the row was skipped. A row that cannot be made is skipped
# with its reason and the others go on; up fails only when it cannot write the list.
#
# Everything lives under DIR: keys, configurations, state folders, images, logs (DIR/logs).
# Servers listen on 127.0.0.1 only: sshd on the machine's, Samba and NFS on that of a network
# namespace of their own. down undoes up
# from what up recorded (DIR/undo), last step first, and is safe to run twice.
#
# ROWS, a list of row names split by spaces (ROWS="sshfs-idmap gvfs-smb"), makes only the
# rows named and what they need; every other row is listed as skipped. Without it, every row.
set -uo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 up|down DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
list=$dir/mounts.tsv
undo=$dir/undo
logs=$dir/logs
# Names of this run's own, so that two harnesses (two checkouts) can be up side by side.
server_user=kivsrv$$
server_password=kivsrv-pw-$$

# Steps to take at down, newest first: a line per step, run with bash -c.
record() { printf '%s\n' "$*" >>"$undo"; }

row() {  # name state mount server second note
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$list"
}
skip() {  # name reason
  echo "servers: $1 skipped: $2" >&2
  row "$1" skipped - - - "$2"
}
mounted() {  # name mount server second note
  echo "servers: $1 mounted at $2 ($5)" >&2
  row "$1" mounted "$2" "$3" "$4" "$5"
}

# The first missing command of those named, or nothing.
missing() {
  local c
  for c in "$@"; do
    if ! command -v "$c" >/dev/null 2>&1 && [ ! -x "$c" ]; then
      echo "$c"
      return
    fi
  done
}

wanted() {  # name...: true when one of the rows named is to be made
  [ -z "${ROWS:-}" ] && return 0
  local n
  for n in "$@"; do
    [[ " $ROWS " == *" $n "* ]] && return 0
  done
  return 1
}
not_asked() {  # name...
  local n
  for n in "$@"; do
    skip "$n" "not among ROWS ($ROWS)"
  done
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

port_open() {  # port
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

wait_for() {  # seconds command...
  local tries=$(($1 * 10))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ $tries -le 0 ] && return 1
    sleep 0.1
  done
}

is_mounted() { mountpoint -q "$1"; }

# A folder on the server's side, owned by the server's account.
server_folder() {  # name
  local f=$dir/srv/$1
  mkdir -p "$f"
  chown "$server_user:" "$f"
  chmod 0755 "$f"
  echo "$f"
}

fuse_mount_point() {  # path
  mkdir -p "$1"
  record "is_mounted '$1' && { fusermount3 -u '$1' 2>/dev/null || fusermount -u '$1' 2>/dev/null || umount -l '$1'; }"
}

# ---------------------------------------------------------------- the server's account

server_account() {
  [ -n "$(missing useradd)" ] && return 1
  if ! id "$server_user" >/dev/null 2>&1; then
    useradd --no-create-home --home-dir "$dir/home" --shell /bin/sh --user-group "$server_user" || return 1
    # The account's last sessions end a moment after their mounts.
    record "for i in \$(seq 200); do pgrep -u '$server_user' >/dev/null || break; sleep 0.1; done;" \
      "userdel '$server_user'; groupdel '$server_user' 2>/dev/null; true"
  fi
  # Not locked ("!"), else sshd without PAM refuses the account; no password logs in.
  usermod --password '*' --home "$dir/home" "$server_user"
  mkdir -p "$dir/home"
  chown "$server_user:" "$dir/home"
}

# ---------------------------------------------------------------- ssh and sshfs

ssh_port=

start_sshd() {
  local s=$dir/ssh
  mkdir -p "$s" /run/sshd
  chmod 0755 "$s"
  rm -f "$s"/host_ed25519* "$s"/client_ed25519*
  ssh-keygen -q -t ed25519 -N '' -f "$s/host_ed25519" </dev/null || return 1
  ssh-keygen -q -t ed25519 -N '' -f "$s/client_ed25519" </dev/null || return 1
  cp "$s/client_ed25519.pub" "$s/authorized_keys"
  chmod 0644 "$s/authorized_keys"
  ssh_port=$(free_port)
  cat >"$s/sshd_config" <<EOF
Port $ssh_port
ListenAddress 127.0.0.1
HostKey $s/host_ed25519
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
StrictModes no
UsePAM no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AllowUsers $server_user
Subsystem sftp internal-sftp
LogLevel VERBOSE
EOF
  /usr/sbin/sshd -f "$s/sshd_config" -E "$logs/sshd.log" </dev/null >/dev/null 2>&1 || return 1
  record "[ -s '$s/sshd.pid' ] && kill \$(cat '$s/sshd.pid') 2>/dev/null; true"
  wait_for 10 port_open "$ssh_port"
}

sshfs_mount() {  # mount point, remote folder, extra options
  fuse_mount_point "$1"
  sshfs "$server_user@127.0.0.1:$2" "$1" -p "$ssh_port" \
    -o "IdentityFile=$dir/ssh/client_ed25519,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
    -o BatchMode=yes,LogLevel=ERROR ${3:+-o "$3"} </dev/null >>"$logs/sshfs.log" 2>&1 &&
    wait_for 10 is_mounted "$1"
}

rows_ssh() {
  local why
  # sshd serves the SFTP row too.
  if ! wanted sshfs-idmap sshfs-plain gvfs-sftp; then
    not_asked sshfs-idmap sshfs-plain
    return
  fi
  why=$(missing /usr/sbin/sshd sshfs ssh-keygen)
  if [ -n "$why" ]; then
    skip sshfs-idmap "$why is not installed"
    skip sshfs-plain "$why is not installed"
    return
  fi
  if [ ! -c /dev/fuse ]; then
    skip sshfs-idmap "no /dev/fuse"
    skip sshfs-plain "no /dev/fuse"
    return
  fi
  if ! start_sshd; then
    skip sshfs-idmap "sshd did not start (see $logs/sshd.log)"
    skip sshfs-plain "sshd did not start (see $logs/sshd.log)"
    return
  fi
  local name opts srv
  for name in sshfs-idmap sshfs-plain; do
    wanted "$name" || { not_asked "$name"; continue; }
    opts=
    [ "$name" = sshfs-idmap ] && opts=idmap=user
    srv=$(server_folder "$name")
    if sshfs_mount "$dir/mnt/$name" "$srv" "$opts" && sshfs_mount "$dir/mnt/$name-2" "$srv" "$opts"; then
      mounted "$name" "$dir/mnt/$name" "$srv" "$dir/mnt/$name-2" \
        "sshfs ${opts:-without idmap} to $server_user@127.0.0.1:$ssh_port (uid $(id -u "$server_user") on the server)"
    else
      skip "$name" "sshfs could not mount (see $logs/sshfs.log)"
    fi
  done
}

# ---------------------------------------------------------------- the network namespace

# smbd, nfs-ganesha and rpcbind run in a network namespace of this run's own whose only
# interface is its own loopback: they take their usual ports there (445, 2049, 111) beside
# any other server of this machine, and listen on no other address. Their clients (smbnetfs,
# a GVfs session) run in the namespace too; the FUSE mounts they make are plain paths for
# every process of the machine.
ns=kivedit-$$
ns_why=

start_namespace() {
  ns_why=$(missing ip nsenter unshare)
  if [ -n "$ns_why" ]; then
    ns_why="$ns_why is not installed"
  elif ! { ip netns add "$ns" && record "ip netns del '$ns' 2>/dev/null; true" &&
    ip netns exec "$ns" ip link set lo up; } 2>>"$logs/namespace.log"; then
    ns_why="no network namespace (see $logs/namespace.log)"
  fi
}

in_ns() { nsenter --net="/run/netns/$ns" "$@"; }
port_open_in_ns() { in_ns bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null; }

# ---------------------------------------------------------------- Samba, through smbnetfs

smb_ready=false
smb_why=

start_smbd() {
  local s=$dir/samba
  rm -rf "$s"
  mkdir -p "$s"/{run,lock,state,cache,private,ncalrpc,bind-dns}
  cat >"$s/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  pid directory = $s/run
  lock directory = $s/lock
  state directory = $s/state
  cache directory = $s/cache
  private dir = $s/private
  ncalrpc dir = $s/ncalrpc
  binddns dir = $s/bind-dns
  passdb backend = tdbsam:$s/private/passdb.tdb
  log file = $logs/samba.%m.log
  max log size = 0
  map to guest = never
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  usershare path =
  ea support = yes
[share]
  path = $dir/srv/samba
  read only = no
  valid users = $server_user
EOF
  printf '%s\n%s\n' "$server_password" "$server_password" |
    smbpasswd -c "$s/smb.conf" -s -a "$server_user" >>"$logs/smbd.log" 2>&1 || return 1
  in_ns smbd -D -s "$s/smb.conf" </dev/null >>"$logs/smbd.log" 2>&1 || return 1
  record "for p in '$s'/run/*.pid; do [ -s \"\$p\" ] && kill \$(cat \"\$p\") 2>/dev/null; done; true"
  wait_for 10 port_open_in_ns 445
}

# A write, a rename and a removal go through: a share just mounted fails its first ones for
# a few seconds, and the first case should meet the share as a user meets it later.
smbnetfs_writes() {  # folder
  local probe=$1/.kivedit-warm-up
  echo x >"$probe" 2>/dev/null && mv "$probe" "$probe.2" 2>/dev/null && rm -f "$probe.2" 2>/dev/null
}

row_smbnetfs() {
  local why home=$dir/smbnetfs-home mnt=$dir/mnt/smbnetfs srv
  why=$(missing smbnetfs)
  [ -n "$why" ] && { skip smbnetfs "$why is not installed"; return; }
  [ -c /dev/fuse ] || { skip smbnetfs "no /dev/fuse"; return; }
  srv=$(server_folder samba)
  mkdir -p "$home/.smb"
  chmod 0700 "$home" "$home/.smb"
  printf '[global]\n  client min protocol = SMB2\n' >"$home/.smb/smb.conf"
  printf 'auth "127.0.0.1" "%s" "%s"\nshow_hidden_hosts "true"\n' "$server_user" "$server_password" \
    >"$home/.smb/smbnetfs.conf"
  chmod 0600 "$home/.smb/smbnetfs.conf"
  fuse_mount_point "$mnt"
  if HOME=$home in_ns smbnetfs "$mnt" </dev/null >>"$logs/smbnetfs.log" 2>&1 && wait_for 10 is_mounted "$mnt" &&
    wait_for 20 ls "$mnt/127.0.0.1/share" >/dev/null 2>&1 && wait_for 20 smbnetfs_writes "$mnt/127.0.0.1/share"; then
    mounted smbnetfs "$mnt/127.0.0.1/share" "$srv" - "Samba at //127.0.0.1/share through smbnetfs (FUSE)"
  else
    skip smbnetfs "smbnetfs could not reach the share (see $logs/smbnetfs.log)"
  fi
}

rows_samba() {
  local why
  why=$(missing smbd smbpasswd)
  if ! wanted smbnetfs gvfs-smb; then
    smb_why="not among ROWS ($ROWS)"
  elif [ -n "$why" ]; then
    smb_why="$why is not installed"
  elif [ -n "$ns_why" ]; then
    smb_why=$ns_why
  elif ! start_smbd; then
    smb_why="smbd did not start (see $logs/smbd.log)"
  fi
  if [ -n "$smb_why" ]; then
    skip smbnetfs "$smb_why"
    return
  fi
  smb_ready=true
  if wanted smbnetfs; then row_smbnetfs; else not_asked smbnetfs; fi
}

# ---------------------------------------------------------------- GVfs's FUSE bridge

# A session of its own: an ssh-agent holding the client key (for sftp), then a session bus
# with the agent in its environment, so that gvfsd (started by the bus) and the backends it
# starts reach the agent. gvfsd starts gvfsd-fuse on $XDG_RUNTIME_DIR/gvfs, where every
# `gio mount` appears as a folder; the tests reach those folders as plain paths.
# The session's sockets live in a short folder under /tmp, as a socket's path is at most 107
# bytes (ssh's control socket under $XDG_RUNTIME_DIR has 60 of its own); DIR/gvfs/run
# names it.
session=gvfs  # the session the next commands talk to: DIR/gvfs, or DIR/gvfs-ns (in the namespace)
netns=        # the network namespace of that session, if any

gvfs_env() {  # the environment of the session, for a command
  local run
  run=$(readlink "$dir/$session/run")
  echo "HOME=$dir/$session/home XDG_RUNTIME_DIR=$run DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus" \
    "SSH_AUTH_SOCK=$run/agent.sock GIO_USE_VOLUME_MONITOR=unix"
}

# The command line that runs a command in the session (and in its network namespace).
in_session() {
  [ -n "$netns" ] && printf 'nsenter --net=/run/netns/%s ' "$netns"
  printf 'env %s' "$(gvfs_env)"
}

start_session() {  # with-agent: true or false
  local g=$dir/$session sid run
  rm -rf "$g"
  mkdir -p "$g/home"
  run=$(mktemp -d /tmp/kivgvfs.XXXXXX) || return 1
  record "rm -rf --one-file-system '$run'"
  ln -s "$run" "$g/run"
  if $1; then
    ssh-agent -a "$run/agent.sock" </dev/null >"$g/agent.env" 2>>"$logs/$session.log" || return 1
    record "kill $(sed -n 's/^SSH_AGENT_PID=\([0-9]*\).*/\1/p' "$g/agent.env") 2>/dev/null; true"
    $(in_session) ssh-add "$dir/ssh/client_ed25519" </dev/null >>"$logs/$session.log" 2>&1 || return 1
  fi
  sid=$($(in_session) dbus-daemon --session --fork --address="unix:path=$run/bus" --print-pid=1 \
    </dev/null 2>>"$logs/$session.log") || return 1
  # The bus is the leader of a session that holds gvfsd, gvfsd-fuse and the backends.
  record "kill \$(ps -o pid= --sid $sid) 2>/dev/null; true"
  record "is_mounted '$run/gvfs' && { fusermount3 -u '$run/gvfs' || umount -l '$run/gvfs'; }; true"
}

gio_mount() {  # name uri answers-on-stdin folder-under-the-bridge (a glob) server-folder note
  local name=$1 path
  if printf '%b' "$3" | $(in_session) timeout 60 gio mount "$2" >>"$logs/$session.log" 2>&1; then
    record "$(in_session) timeout 20 gio mount -u '$2'; true"
  fi
  path=$(compgen -G "$(readlink "$dir/$session/run")/gvfs/$4" | head -1)
  if [ -n "$path" ] && wait_for 10 test -d "$path"; then
    mounted "$name" "$path" "$5" - "$6"
  else
    skip "$name" "gio mount $2 failed (see $logs/$session.log)"
  fi
}

rows_gvfs() {  # SFTP; Samba and NFS are reached from the namespace
  local why srv
  wanted gvfs-sftp || { not_asked gvfs-sftp; return; }
  why=$(missing gio dbus-daemon ssh-agent /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse)
  [ -z "$why" ] || why="$why is not installed"
  [ -z "$why" ] && [ ! -c /dev/fuse ] && why="no /dev/fuse"
  [ -z "$why" ] && ! start_session true && why="the GVfs session did not start (see $logs/gvfs.log)"
  if [ -n "$why" ]; then
    skip gvfs-sftp "$why"
    return
  fi
  if [ -n "$ssh_port" ]; then
    # The folder of sshfs-idmap: a desktop with GVfs beside one with sshfs.
    srv=$(server_folder sshfs-idmap)
    gio_mount gvfs-sftp "sftp://$server_user@127.0.0.1:$ssh_port/" "" \
      "sftp:host=127.0.0.1,port=$ssh_port,user=$server_user$srv" "$srv" \
      "SFTP at sftp://$server_user@127.0.0.1:$ssh_port$srv through GVfs's FUSE bridge"
  else
    skip gvfs-sftp "sshd did not start"
  fi
}

# ---------------------------------------------------------------- NFS, and GVfs in the namespace

# nfs-ganesha and rpcbind listen on every address they have: in the namespace that is its
# loopback. They get a /run of their own too, so rpcbind's socket and state stay off the
# machine's. A second GVfs session runs in the namespace and reaches Samba and NFS there.

start_ganesha() {  # server folder
  local n=$dir/nfs-server
  rm -rf "$n"
  mkdir -p "$n/recovery"
  cat >"$n/ganesha.conf" <<EOF
NFS_CORE_PARAM {
  Protocols = 3, 4;
}
NFSV4 {
  Graceless = true;
  RecoveryBackend = fs;
  RecoveryRoot = $n/recovery;
}
EXPORT {
  Export_Id = 1;
  Path = $1;
  Pseudo = /share;
  Access_Type = RW;
  Squash = No_Root_Squash;
  Protocols = 3, 4;
  Transports = TCP;
  SecType = sys;
  FSAL { Name = VFS; }
}
LOG { Default_Log_Level = WARN; }
EOF
  in_ns unshare --mount --propagation private sh -c '
    mount -t tmpfs kivedit-nfs-run /run || exit 1
    rpcbind -f & echo $! >"$1/rpcbind.pid"
    sleep 0.5
    ganesha.nfsd -f "$1/ganesha.conf" -L "$2/ganesha.log" -p "$1/ganesha.pid"' sh "$n" "$logs" \
    </dev/null >>"$logs/ganesha.log" 2>&1 || return 1
  # nfs-ganesha takes a few seconds to stop; the namespace goes after it.
  record "p=\$(cat '$n/ganesha.pid' '$n/rpcbind.pid' 2>/dev/null); kill \$p 2>/dev/null;" \
    "for i in \$(seq 100); do kill -0 \$p 2>/dev/null || break; sleep 0.1; done; true"
  wait_for 20 in_ns rpcinfo -T tcp 127.0.0.1 nfs 3 >/dev/null 2>&1
}

rows_in_namespace() {
  local why srv nfs_why=
  if ! wanted gvfs-smb gvfs-nfs; then
    not_asked gvfs-smb gvfs-nfs
    return
  fi
  why=$(missing gio dbus-daemon /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse)
  [ -z "$why" ] || why="$why is not installed"
  [ -z "$why" ] && [ ! -c /dev/fuse ] && why="no /dev/fuse"
  [ -z "$why" ] && why=$ns_why
  nfs_why=$(missing rpcbind rpcinfo ganesha.nfsd /usr/libexec/gvfsd-nfs)
  [ -z "$nfs_why" ] || nfs_why="$nfs_why is not installed"
  wanted gvfs-nfs || nfs_why="not among ROWS ($ROWS)"
  if [ -z "$why$nfs_why" ]; then
    srv=$(server_folder gvfs-nfs)
    start_ganesha "$srv" || nfs_why="nfs-ganesha did not start (see $logs/ganesha.log)"
  fi
  session=gvfs-ns netns=$ns
  [ -z "$why" ] && ! start_session false && why="the GVfs session in the namespace did not start (see $logs/$session.log)"
  if ! wanted gvfs-smb; then
    not_asked gvfs-smb
  elif [ -n "$why" ]; then
    skip gvfs-smb "$why"
  elif $smb_ready; then
    gio_mount gvfs-smb smb://127.0.0.1/share "$server_user\\nWORKGROUP\\n$server_password\\n" \
      "smb-share:server=127.0.0.1,share=share" "$(server_folder samba)" \
      "Samba at smb://127.0.0.1/share through GVfs's FUSE bridge"
  else
    skip gvfs-smb "$smb_why"
  fi
  if [ -n "$why$nfs_why" ]; then
    skip gvfs-nfs "${why:-$nfs_why}"
  else
    gio_mount gvfs-nfs "nfs://127.0.0.1$srv" "" "nfs:host=127.0.0.1,prefix=*" "$srv" \
      "nfs-ganesha (VFS back end) at nfs://127.0.0.1$srv through GVfs's FUSE bridge"
  fi
  session=gvfs netns=
}

# ---------------------------------------------------------------- loop images

image() {  # name size
  mkdir -p "$dir/img"
  rm -f "$dir/img/$1.img"
  truncate -s "$2" "$dir/img/$1.img" && echo "$dir/img/$1.img"
}

row_fuse_image() {  # name mkfs driver driver-options [block: the driver wants a block device]
  local name=$1 mkfs=$2 driver=$3 opts=$4 why img dev mnt=$dir/mnt/$1
  wanted "$name" || { not_asked "$name"; return; }
  why=$(missing "$mkfs" "$driver")
  [ -n "$why" ] && { skip "$name" "$why is not installed"; return; }
  [ -c /dev/fuse ] || { skip "$name" "no /dev/fuse"; return; }
  img=$(image "$name" 64M) && "$mkfs" "$img" >>"$logs/mkfs.log" 2>&1 ||
    { skip "$name" "$mkfs failed (see $logs/mkfs.log)"; return; }
  dev=$img
  if [ "${5:-}" = block ]; then
    dev=$(losetup --find --show "$img") || { skip "$name" "no loop device for the image"; return; }
    record "losetup -d '$dev'"
  fi
  fuse_mount_point "$mnt"
  if "$driver" ${opts:+-o "$opts"} "$dev" "$mnt" </dev/null >>"$logs/$name.log" 2>&1 && wait_for 10 is_mounted "$mnt"; then
    mounted "$name" "$mnt" - - "a loop image through $driver (FUSE)"
  else
    skip "$name" "$driver could not mount the image (see $logs/$name.log)"
  fi
}

row_kernel_image() {  # name mkfs size
  local name=$1 mkfs=$2 img mnt=$dir/mnt/$1
  wanted "$name" || { not_asked "$name"; return; }
  [ -n "$(missing "$mkfs")" ] && { skip "$name" "$mkfs is not installed"; return; }
  grep -qw "$name" /proc/filesystems || modprobe "$name" 2>/dev/null ||
    { skip "$name" "the kernel has no $name"; return; }
  img=$(image "$name" "$3") && "$mkfs" -q "$img" >>"$logs/mkfs.log" 2>&1 ||
    { skip "$name" "$mkfs failed (see $logs/mkfs.log)"; return; }
  mkdir -p "$mnt"
  if mount -o loop "$img" "$mnt" 2>>"$logs/$name.log"; then
    record "is_mounted '$mnt' && umount '$mnt'"
    mounted "$name" "$mnt" - - "a loop image, mounted by the kernel"
  else
    skip "$name" "the kernel refused to mount the image: $(tail -1 "$logs/$name.log")"
  fi
}

rows_images() {
  row_fuse_image vfat mkfs.vfat fusefat rw+
  row_fuse_image exfat mkfs.exfat mount.exfat-fuse "" block
  row_kernel_image btrfs mkfs.btrfs 256M
  row_kernel_image xfs mkfs.xfs 320M
}

# ---------------------------------------------------------------- the main steps

# Where rows a and b are both mounted (the same folder on the server), b's mount is a's
# second desktop (second_of), or each is the other's (second_of_each_other).
second_of() { seconds "$1" "$2" false; }
second_of_each_other() { seconds "$1" "$2" true; }
seconds() {  # a b both-ways
  awk -F'\t' -v OFS='\t' -v a="$1" -v b="$2" -v both_ways="$3" '
    { row[NR] = $0; name[NR] = $1; state[NR] = $2; mnt[NR] = $3 }
    $1 == a { ia = NR } $1 == b { ib = NR }
    END {
      both = ia && ib && state[ia] == "mounted" && state[ib] == "mounted"
      for (i = 1; i <= NR; i++) {
        if (both && (i == ia || (i == ib && both_ways == "true"))) {
          split(row[i], f, "\t")
          f[5] = (i == ia) ? mnt[ib] : mnt[ia]
          print f[1], f[2], f[3], f[4], f[5], f[6]
        } else print row[i]
      }
    }' "$list" >"$list.new" && mv "$list.new" "$list"
}

up() {
  if [ "$(id -u)" -ne 0 ]; then
    : >"$list"
    local name
    for name in sshfs-idmap sshfs-plain smbnetfs gvfs-smb gvfs-sftp gvfs-nfs vfat exfat btrfs xfs; do
      skip "$name" "the servers are started by root only"
    done
    return 0
  fi
  [ -s "$undo" ] && down
  rm -rf "$dir/srv"
  mkdir -p "$logs"
  chmod 0755 "$dir"
  : >"$list"
  : >"$undo"
  if ! server_account; then
    local name
    for name in sshfs-idmap sshfs-plain smbnetfs gvfs-smb gvfs-sftp gvfs-nfs; do
      skip "$name" "the server's account $server_user could not be made"
    done
  else
    start_namespace
    rows_ssh
    rows_samba
    rows_gvfs
    rows_in_namespace
    # The same share through smbnetfs on one desktop and GVfs on another.
    second_of_each_other smbnetfs gvfs-smb
    second_of gvfs-sftp sshfs-idmap
  fi
  rows_images
}

down() {
  [ -f "$undo" ] || return 0
  local steps
  steps=$(tac "$undo")
  : >"$undo"
  while IFS= read -r step; do
    [ -n "$step" ] && bash -c "$(declare -f is_mounted); $step" >>"$logs/down.log" 2>&1
  done <<<"$steps"
  rm -rf --one-file-system "$dir/mnt" "$dir/img"
  return 0
}

case $action in
up)
  # An unexpected end of up takes down what it made so far.
  trap 'status=$?; [ $status -ne 0 ] && down; exit $status' EXIT
  trap 'exit 130' INT TERM
  up
  ;;
down) down ;;
*)
  echo "usage: $0 up|down DIR" >&2
  exit 2
  ;;
esac

#!/bin/sh
# Tries the Debian packages as an operator would, on fresh Debian 12 roots:
#   1. one minimal root (debootstrap) builds them: the repository cloned
#      (its committed state), make and git installed, then `make deb`;
#   2. a second, as fresh, installs them with `apt-get install ./...deb`,
#      runs sshd there (no systemd: /usr/sbin/sshd -p PORT on 127.0.0.1),
#      publishes a throwaway key as README.Debian says, and takes one
#      applicant through `ssh -tt` to a finished application and another
#      who drops the connection mid-form; a member of the staff group reads
#      them back with zorvapp-inbox list and show, someone else cannot;
#   3. then removes the door package (sshd's settings gone, nobody gets in)
#      and purges it (the account gone, the inbox kept).
# Prints the time each step took. Needs root, the network to the Debian
# mirror and several minutes; not part of make test.
#
#   tools/fresh-package-check.sh [root-dir]   default /var/tmp/zorvapp-fresh-pkg
#
# The root directories (<root-dir>-build, <root-dir>-install) are made anew
# each time.
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "$0: needs root (debootstrap and chroot)" >&2
    exit 1
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/zorvapp-fresh-pkg}
build_root=$root-build
install_root=$root-install
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
command -v debootstrap >/dev/null 2>&1 || apt-get -qq -o DPkg::Lock::Timeout=600 install -y debootstrap >/dev/null

sshd_pid=""
unmount_all() {
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2>/dev/null || true
    fi
    for r in "$build_root" "$install_root"; do
        for m in dev/pts dev proc sys; do
            umount -l "$r/$m" 2>/dev/null || true
        done
    done
}
trap unmount_all EXIT INT TERM

seconds_since() { echo $(($(date +%s) - $1)); }

mount_root() {
    mount -t proc proc "$1/proc"
    mount -t sysfs sys "$1/sys"
    mount --bind /dev "$1/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}

in_root() {
    r=$1
    shift
    chroot "$r" /usr/bin/env -i HOME=/root TERM=xterm-256color LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

status=0
step() {
    name=$1
    shift
    start=$(date +%s)
    if "$@" >"$root.$name.log" 2>&1; then
        echo "$name: ok, $(seconds_since "$start") s"
    else
        echo "$name: FAILED after $(seconds_since "$start") s; the end of its log ($root.$name.log):"
        tail -30 "$root.$name.log"
        status=1
    fi
}

unmount_all
rm -rf "$build_root" "$install_root"
start=$(date +%s)
debootstrap --variant=minbase bookworm "$build_root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; exit 1; }
# The second root is a copy of the first before anything is added to it.
cp -a "$build_root" "$install_root"
echo "debootstrap: $(seconds_since "$start") s"

# 1. Build.
mount_root "$build_root"
git clone -q --no-hardlinks "$repo" "$build_root/root/zorvapp"
step "make-and-git" in_root "$build_root" sh -c \
    'apt-get -qq update && DEBIAN_FRONTEND=noninteractive apt-get -qq install -y make git >/dev/null'
step "make-deb" in_root "$build_root" sh -c 'cd /root/zorvapp && make deb'
cat "$root.make-deb.log" | sed -n '/^lintian/,$p'
debs="$build_root/root/zorvapp/build/deb"
step "package-files" "$repo/tools/check-deb-contents.sh" "$debs"
cat "$root.package-files.log"
[ $status = 0 ] || exit 1

# 2. Install, set up the key, apply.
mount_root "$install_root"
# No service starts in a chroot (openssh-server would start one on port 22).
printf '#!/bin/sh\nexit 101\n' >"$install_root/usr/sbin/policy-rc.d"
chmod 0755 "$install_root/usr/sbin/policy-rc.d"
mkdir -p "$install_root/root/debs"
for p in zorvapp zorvapp-window zorvapp-door; do
    cp "$debs/${p}"_*_*.deb "$install_root/root/debs/"
done
step "apt-get-install" in_root "$install_root" sh -c \
    'apt-get -qq update && cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y ./zorvapp_*.deb ./zorvapp-window_*.deb ./zorvapp-door_*.deb'
tail -3 "$root.apt-get-install.log"

check_setup() {
    in_root "$install_root" sh -c '
        set -e
        getent passwd zorvapp
        getent group zorvapp-staff
        stat -c "%A %U:%G %n" /var/lib/zorvapp /var/lib/zorvapp/.ssh /var/lib/zorvapp/.ssh/authorized_keys \
            /var/spool/zorvapp /var/spool/zorvapp/inbox /var/spool/zorvapp/work
        test "$(stat -c "%a %U:%G" /var/spool/zorvapp)" = "710 zorvapp:zorvapp-staff"
        test "$(stat -c "%a %U:%G" /var/spool/zorvapp/inbox)" = "2750 zorvapp:zorvapp-staff"
        test "$(stat -c "%a %U" /var/spool/zorvapp/work)" = "700 zorvapp"
        ls -l /etc/ssh/sshd_config.d/zorvapp-door.conf
        mkdir -p /run/sshd
        sshd -T -C user=zorvapp,host=h,addr=127.0.0.1,laddr=127.0.0.1,lport=22 >/tmp/door.T
        sshd -T -C user=root,host=h,addr=127.0.0.1,laddr=127.0.0.1,lport=22 >/tmp/root.T
        for want in "forcecommand /usr/sbin/zorvapp-door" "authenticationmethods publickey" \
                "disableforwarding yes" "permituserrc no" "maxsessions 1" "clientaliveinterval 15" \
                "clientalivecountmax 4" "unusedconnectiontimeout 10" "channeltimeout session=35m"; do
            grep -qx "$want" /tmp/door.T || { echo "sshd for zorvapp lacks: $want"; exit 1; }
        done
        grep -q "^setenv ZORVAPP_DOOR_SPOOL=/var/spool/zorvapp" /tmp/door.T
        # The host'"'"'s own sshd as it was for everyone else.
        grep -qx "forcecommand none" /tmp/root.T
        grep -x "maxsessions 10" /tmp/root.T
        grep zorvapp /etc/security/limits.d/zorvapp-door.conf
        test -f /etc/cron.d/zorvapp-door
    '
}
step "setup" check_setup
cat "$root.setup.log"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# README.Debian's lines, as root in the installed system.
publish_key() {
    in_root "$install_root" sh -c '
        set -e
        cd /root
        ssh-keygen -q -t ed25519 -N "" -C zorvapp-apply -f zorvapp-apply.key
        (printf "restrict,pty "; cat zorvapp-apply.key.pub) >> /var/lib/zorvapp/.ssh/authorized_keys
        useradd --create-home alice
        useradd --create-home bob
        usermod --append --groups zorvapp-staff alice
    '
}
step "publish-key" publish_key
start_sshd() {
    in_root "$install_root" /usr/sbin/sshd -p "$port" -o ListenAddress=127.0.0.1 -E /var/log/sshd.log
    sleep 0.5
    cat "$install_root/run/sshd.pid"
}
step "start-sshd" start_sshd
sshd_pid=$(tail -1 "$root.start-sshd.log")

applicant() {
    python3 "$repo/tools/drive-applicant.py" "$1" ssh -tt -F /dev/null -i "$install_root/root/zorvapp-apply.key" \
        -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
        -p "$port" zorvapp@127.0.0.1
}
step "applicant-finished" applicant finish
tail -1 "$root.applicant-finished.log"
step "applicant-hangup" applicant hangup
sleep 2
tail -1 "$root.applicant-hangup.log"

read_inbox() {
    as_alice="in_root $install_root runuser -u alice --"
    $as_alice zorvapp-inbox list || return 1
    $as_alice zorvapp-inbox list --json || return 1
    finished=$($as_alice zorvapp-inbox list | awk '$4 == "finished" {print $NF}')
    broken=$($as_alice zorvapp-inbox list | awk '$4 == "broken-hangup" {print $NF}')
    if [ -z "$finished" ] || [ -z "$broken" ]; then
        echo "not a finished and a broken-off application"
        return 1
    fi
    echo "== zorvapp-inbox show $finished"
    $as_alice zorvapp-inbox show "$finished" >"$root.shown" || return 1
    cat "$root.shown"
    grep -qx "closing: see you ¢ ^A soon" "$root.shown" || return 1
    echo "== zorvapp-inbox show $broken"
    $as_alice zorvapp-inbox show "$broken" >"$root.shown" || return 1
    cat "$root.shown"
    grep -qx "zorv application: v^Aex (courier)" "$root.shown" || return 1
    echo "== as bob, not in the group"
    if in_root "$install_root" runuser -u bob -- zorvapp-inbox list; then
        echo "bob read the inbox"
        return 1
    fi
}
step "read-inbox" read_inbox
cat "$root.read-inbox.log"

# 3. Remove, then purge.
kill "$sshd_pid" 2>/dev/null || true
sshd_pid=""
remove_and_purge() {
    in_root "$install_root" sh -c '
        set -e
        DEBIAN_FRONTEND=noninteractive apt-get -qq remove -y zorvapp-door
        test ! -e /etc/ssh/sshd_config.d/zorvapp-door.conf
        test "$(getent passwd zorvapp | cut -d: -f7)" = /usr/sbin/nologin
        mkdir -p /run/sshd
        sshd -T -C user=zorvapp,host=h,addr=127.0.0.1,laddr=127.0.0.1,lport=22 | grep -qx "forcecommand none"
        DEBIAN_FRONTEND=noninteractive apt-get -qq purge -y zorvapp-door
        ! getent passwd zorvapp
        ls -l /var/spool/zorvapp/inbox
        test "$(ls /var/spool/zorvapp/inbox | wc -l)" = 2
        test ! -e /var/lib/zorvapp
    '
}
step "remove-and-purge" remove_and_purge
cat "$root.remove-and-purge.log"
exit $status

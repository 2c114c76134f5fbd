#!/bin/sh
# Tries the README's commands as a newcomer would, on a fresh Debian 12:
# a minimal root made with debootstrap, build-essential and git installed in
# it, the repository cloned (its committed state only), then inside chroot
#   make test, make run (on a pseudo-terminal, choosing quit), make test
# with the time each took. Needs root, the network to the Debian mirror and
# a few minutes; not part of make test.
#
#   tools/fresh-machine-check.sh [--ci] [root-dir]   default /var/tmp/zorvapp-fresh
#
# With --ci it runs what CI runs instead (.ci/run: make test with the
# sanitizers and on the optimised build, and make tidy), once.
#
# The root directory is made anew each time (an existing one is removed).
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "$0: needs root (debootstrap and chroot)" >&2
    exit 1
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
ci=no
if [ "${1:-}" = --ci ]; then
    ci=yes
    shift
fi
root=${1:-/var/tmp/zorvapp-fresh}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
command -v debootstrap >/dev/null 2>&1 || apt-get -qq -o DPkg::Lock::Timeout=600 install -y debootstrap >/dev/null

unmount_all() {
    for m in dev/pts dev proc sys; do
        umount -l "$root/$m" 2>/dev/null || true
    done
}
trap unmount_all EXIT INT TERM

seconds_since() { echo $(($(date +%s) - $1)); }

unmount_all
rm -rf "$root"
start=$(date +%s)
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; exit 1; }
echo "debootstrap: $(seconds_since "$start") s"

mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine trusts besides Debian's (a proxy
# of the site's own, say) are the machine's, as its name server is: a fresh
# machine of the same site trusts them too.
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi

in_root() { chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-xterm-256color}" \
    LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

start=$(date +%s)
in_root sh -c 'apt-get -qq update && DEBIAN_FRONTEND=noninteractive apt-get -qq install -y build-essential git ca-certificates >/dev/null && update-ca-certificates >/dev/null'
echo "build-essential git: $(seconds_since "$start") s"

git clone -q --no-hardlinks "$repo" "$root/root/zorvapp"

status=0
step() {
    name=$1
    shift
    start=$(date +%s)
    if "$@" >"$root/root/$name.log" 2>&1; then
        echo "$name: ok, $(seconds_since "$start") s"
    else
        echo "$name: FAILED after $(seconds_since "$start") s; the end of its log:"
        tail -30 "$root/root/$name.log"
        status=1
    fi
}

if [ $ci = yes ]; then
    step "ci-run" in_root sh -c 'cd /root/zorvapp && .ci/run'
    exit $status
fi
step "make-test-1" in_root sh -c 'cd /root/zorvapp && make test'
# make run on a pseudo-terminal of 80x25: wait for the menu, choose quit
# (Page Down is the capital Q, then Enter) and see the program end.
step "make-run" python3 "$repo/tools/drive-quit.py" chroot "$root" /usr/bin/env -i HOME=/root \
    TERM=xterm-256color LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin \
    sh -c 'cd /root/zorvapp && make run'
step "make-test-2" in_root sh -c 'cd /root/zorvapp && make test'
exit $status

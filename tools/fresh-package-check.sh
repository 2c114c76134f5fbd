#!/bin/sh
# Tries the Debian packages as an operator would, on fresh Debian 12 roots:
#   1. one minimal root (debootstrap) builds them: the repository cloned
#      (its committed state), make and git installed, then `make deb`;
#   2. a second, as fresh, first has a person's account `zorvapp`: the
#      install refuses it, and removing and purging the half-installed door
#      leave that account as it was;
#   3. then a system account `zorvapp` (home /nonexistent), which the install
#      takes over (`apt-get install ./...deb`); zorvapp-door --check is
#      clean, and names the fault when the spool is broken; sshd runs there
#      (no systemd: /usr/sbin/sshd -p PORT on 127.0.0.1), a throwaway key is
#      published as README.Debian says, one applicant goes through `ssh -tt`
#      to a finished application and another drops the connection mid-form;
#      a member of the staff group reads them back with zorvapp-inbox list
#      and show, someone else cannot; with Debian's exim4 installed (local
#      delivery only) and ZORVAPP_DOOR_MAIL_TO=staff1 in mail.conf, one more
#      applicant's application arrives in /var/mail/staff1, once, its
#      attachment the inbox file and its subject the handle typed (mail stays
#      set from then on);
#   4. a door held (ZORVAPP_DOOR_HOLD=filed) after filing its application and
#      killed before removing its working copy: the next collection files it
#      once;
#   5. then removes the door package (sshd's settings gone, nobody gets in)
#      and purges it (the account gone, the inbox kept), installs it again:
#      the kept spool is taken back, --check is clean, an applicant reaches
#      the menu and files, and the staff read old and new.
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

# 2. A person's account of the door's name: refused, and left alone.
mount_root "$install_root"
# No service starts in a chroot (openssh-server would start one on port 22).
printf '#!/bin/sh\nexit 101\n' >"$install_root/usr/sbin/policy-rc.d"
chmod 0755 "$install_root/usr/sbin/policy-rc.d"
mkdir -p "$install_root/root/debs"
for p in zorvapp zorvapp-window zorvapp-door; do
    cp "$debs/${p}"_*_*.deb "$install_root/root/debs/"
done
# With cron: systemd does not run in the root (its package is there, pulled in
# by openssh-server), so cron runs the collection, as --check says.
install_debs() {
    in_root "$install_root" sh -c \
        'cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y cron ./zorvapp_*.deb ./zorvapp-window_*.deb ./zorvapp-door_*.deb'
}
persons_account() {
    in_root "$install_root" sh -c 'apt-get -qq update && useradd --create-home --shell /bin/bash zorvapp'
    if install_debs; then
        echo "the install took a person's account over"
        return 1
    fi
    in_root "$install_root" sh -c '
        set -e
        before=$(getent passwd zorvapp)
        echo "before: $before"
        DEBIAN_FRONTEND=noninteractive apt-get -qq remove -y zorvapp-door
        test "$(getent passwd zorvapp)" = "$before" || { echo "remove changed it: $(getent passwd zorvapp)"; exit 1; }
        DEBIAN_FRONTEND=noninteractive apt-get -qq purge -y zorvapp-door
        test "$(getent passwd zorvapp)" = "$before" || { echo "purge changed it: $(getent passwd zorvapp)"; exit 1; }
        test -d /home/zorvapp
        echo "after remove and purge: $(getent passwd zorvapp)"
        userdel --remove zorvapp
    '
}
step "persons-account" persons_account
grep -E "not taking it over|before:|after" "$root.persons-account.log" || true

# 3. A system account made beforehand, taken over; install, set up the key, apply.
take_over() {
    in_root "$install_root" adduser --system --quiet --home /nonexistent --no-create-home zorvapp
    install_debs || return 1
    in_root "$install_root" sh -c '
        set -e
        getent passwd zorvapp
        test "$(getent passwd zorvapp | cut -d: -f6,7)" = /var/lib/zorvapp:/usr/sbin/zorvapp-door
    '
}
step "apt-get-install-over-a-system-account" take_over
grep "zorvapp-door:" "$root.apt-get-install-over-a-system-account.log" || true
tail -3 "$root.apt-get-install-over-a-system-account.log"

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
        test -f /usr/share/doc/zorvapp-door/door.md.gz
    '
}
step "setup" check_setup
cat "$root.setup.log"

# --check: clean as installed; a spool broken (the inbox without its
# set-group-ID, then the spool given to root as a purge leaves it) named
# with its fix, and clean again once mended.
health_check() {
    in_root "$install_root" sh -c '
        zorvapp-door --check || { echo "--check is not clean after the install"; exit 1; }
        chmod g-s /var/spool/zorvapp/inbox
        if out=$(zorvapp-door --check); then echo "--check passed an inbox without set-group-ID"; exit 1; fi
        echo "$out" | grep "^FAULT" | grep "chmod 2750 /var/spool/zorvapp/inbox" || { echo "$out"; exit 1; }
        chmod 2750 /var/spool/zorvapp/inbox
        chown root /var/spool/zorvapp
        if out=$(zorvapp-door --check); then echo "--check passed a spool of root'"'"'s"; exit 1; fi
        echo "$out" | grep "^FAULT" | grep "chown zorvapp:zorvapp-staff /var/spool/zorvapp" || { echo "$out"; exit 1; }
        chown zorvapp /var/spool/zorvapp
        runuser -u zorvapp -- zorvapp-door --check || { echo "--check as the account is not clean"; exit 1; }
        zorvapp-door --check >/dev/null
    '
}
step "check" health_check
cat "$root.check.log"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# README.Debian's lines, as root in the installed system.
publish_key() {
    in_root "$install_root" sh -c '
        set -e
        cd /root
        rm -f zorvapp-apply.key zorvapp-apply.key.pub
        ssh-keygen -q -t ed25519 -N "" -C zorvapp-apply -f zorvapp-apply.key
        (printf "restrict,pty "; cat zorvapp-apply.key.pub) >> /var/lib/zorvapp/.ssh/authorized_keys
        getent passwd alice >/dev/null || useradd --create-home alice
        getent passwd bob >/dev/null || useradd --create-home bob
        usermod --append --groups zorvapp-staff alice
    '
}
step "publish-key" publish_key
start_sshd() {
    in_root "$install_root" /usr/sbin/sshd -p "$port" -o ListenAddress=127.0.0.1 -E /var/log/sshd.log
    sleep 0.5
    cat "$install_root/run/sshd.pid"
}
stop_sshd() {
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2>/dev/null || true
        sleep 0.5
    fi
    sshd_pid=""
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

as_alice="in_root $install_root runuser -u alice --"
read_inbox() {
    $as_alice zorvapp-inbox list || return 1
    $as_alice zorvapp-inbox list --json || return 1
    finished=$($as_alice zorvapp-inbox list | awk '$4 == "finished" {print $NF}' | head -1)
    broken=$($as_alice zorvapp-inbox list | awk '$4 == "broken-hangup" {print $NF}' | head -1)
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

# Mail to a local user, as README.Debian says: Debian's exim4 (as installed,
# local delivery only), ZORVAPP_DOOR_MAIL_TO=staff1 in mail.conf; one
# applicant through sshd and the door, then staff1's mailbox holds exactly
# its message, whose attachment is the inbox file and whose subject is the
# handle typed. No exim daemon runs (none starts in the root): exim as
# sendmail delivers at once. Mail stays set for the rest.
mail_to_a_local_user() {
    in_root "$install_root" sh -c '
        set -e
        DEBIAN_FRONTEND=noninteractive apt-get -qq install -y exim4-daemon-light >/dev/null
        grep "^dc_eximconfig_configtype" /etc/exim4/update-exim4.conf.conf
        getent passwd staff1 >/dev/null || useradd --create-home staff1
        echo ZORVAPP_DOOR_MAIL_TO=staff1 >>/etc/zorvapp-door/mail.conf
        zorvapp-door --check | grep "mail:"
    ' || return 1
    before=$(in_root "$install_root" ls /var/spool/zorvapp/inbox)
    applicant finish || return 1
    filed_now=$(in_root "$install_root" ls /var/spool/zorvapp/inbox | grep -vxF "$before")
    echo "filed: $filed_now"
    [ "$(echo "$filed_now" | wc -l)" = 1 ] || return 1
    mailbox=$install_root/var/mail/staff1
    for _ in $(seq 1 60); do
        [ -s "$mailbox" ] && break
        sleep 0.5
    done
    ls -l "$mailbox" || { tail -5 "$install_root/var/log/exim4/mainlog"; return 1; }
    # Another second: a second message, were there one, would be there too.
    sleep 1
    python3 - "$mailbox" "$install_root/var/spool/zorvapp/inbox/$filed_now" <<'PY' || return 1
import email.policy
import mailbox
import sys

box = mailbox.mbox(sys.argv[1], factory=None, create=False)
raw = [box.get_bytes(key) for key in box.keys()]
print("messages in the mailbox:", len(raw))
if len(raw) != 1:
    sys.exit(1)
message = email.message_from_bytes(raw[0], policy=email.policy.default)
for header in ("From", "To", "Subject", "Message-ID", "Auto-Submitted"):
    print("%s: %s" % (header, message[header]))
parts = list(message.iter_attachments())
attached = parts[0].get_content() if len(parts) == 1 else None
inbox = open(sys.argv[2], "rb").read()
print("attachment:", parts[0].get_filename() if parts else None,
      "equals the inbox file" if attached == inbox else "DIFFERS from the inbox file")
defects = sum(len(p.defects) for p in message.walk())
print("defects:", defects)
ok = (str(message["subject"]) == "zorv application: kryo (courier), finished"
      and attached == inbox and defects == 0
      and str(message["to"]).startswith("staff1@"))
sys.exit(0 if ok else 1)
PY
    line=$($as_alice zorvapp-inbox list | grep -F "$filed_now")
    echo "$line"
    echo "$line" | grep -q " mailed " || return 1
    in_root "$install_root" zorvapp-door --check || return 1
    in_root "$install_root" tail -3 /var/log/exim4/mainlog
}
step "mail-to-a-local-user" mail_to_a_local_user
cat "$root.mail-to-a-local-user.log"

# 4. A door held after filing and killed before removing its working copy.
inbox_count() {
    in_root "$install_root" sh -c 'ls /var/spool/zorvapp/inbox | wc -l'
}
# The pid of a stopped zorvapp-door in the installed root.
held_door() {
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$install_root" ] || continue
        case "$(cat "$p/stat" 2>/dev/null)" in
        *"(zorvapp-door) T "*) echo "${p#/proc/}" ;;
        esac
    done
}
killed_after_filing() {
    conf="$install_root/etc/zorvapp-door/sshd.conf"
    cp "$conf" "$conf.kept"
    sed -i 's/^\( *SetEnv .*\)$/\1 ZORVAPP_DOOR_HOLD=filed/' "$conf"
    stop_sshd
    sshd_pid=$(start_sshd | tail -1)
    before=$(inbox_count)
    applicant finish >"$root.held-applicant.log" 2>&1 &
    driver=$!
    door=""
    for _ in $(seq 1 120); do
        door=$(held_door)
        [ -z "$door" ] || break
        sleep 0.5
    done
    if [ -z "$door" ]; then
        echo "no door stopped after filing"
        cat "$root.held-applicant.log"
        kill "$driver" 2>/dev/null
        return 1
    fi
    echo "door $door held after filing; killed"
    kill -KILL "$door"
    wait "$driver" || true
    in_root "$install_root" sh -c 'ls -l /var/spool/zorvapp/work/*/' || true
    in_root "$install_root" runuser -u zorvapp -- zorvapp-door --collect
    after=$(inbox_count)
    echo "inbox: $before before, $after after"
    in_root "$install_root" sh -c 'ls -A /var/spool/zorvapp/work; ls /var/spool/zorvapp/inbox'
    mv "$conf.kept" "$conf"
    stop_sshd
    sshd_pid=$(start_sshd | tail -1)
    [ "$after" = $((before + 1)) ] && [ -z "$(in_root "$install_root" ls -A /var/spool/zorvapp/work)" ]
}
step "door-killed-after-filing" killed_after_filing
cat "$root.door-killed-after-filing.log"
filed=$(inbox_count)

# 5. Remove, purge (the inbox kept), install again.
stop_sshd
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
        test ! -e /var/lib/zorvapp
        # The reader stays with the zorvapp package.
        runuser -u alice -- zorvapp-inbox list
    '
    test "$(inbox_count)" = "$filed"
}
step "remove-and-purge" remove_and_purge
cat "$root.remove-and-purge.log"

install_again() {
    install_debs || return 1
    in_root "$install_root" sh -c '
        set -e
        stat -c "%a %U:%G %n" /var/spool/zorvapp /var/spool/zorvapp/inbox /var/spool/zorvapp/work
        test "$(stat -c "%a %U:%G" /var/spool/zorvapp)" = "710 zorvapp:zorvapp-staff"
        test "$(stat -c "%a %U:%G" /var/spool/zorvapp/inbox)" = "2750 zorvapp:zorvapp-staff"
        test "$(stat -c "%a %U" /var/spool/zorvapp/work)" = "700 zorvapp"
        zorvapp-door --check
    '
}
step "install-again" install_again
grep "zorvapp-door:" "$root.install-again.log" || true
cat "$root.install-again.log" | sed -n '/^[0-9]* [a-z]/,$p'
step "publish-key-again" publish_key
step "start-sshd-again" start_sshd
sshd_pid=$(tail -1 "$root.start-sshd-again.log")
step "applicant-after-reinstall" applicant finish
tail -1 "$root.applicant-after-reinstall.log"
read_all() {
    $as_alice zorvapp-inbox list
    test "$($as_alice zorvapp-inbox list 2>/dev/null | tail -n +2 | wc -l)" = $((filed + 1))
}
step "read-old-and-new" read_all
cat "$root.read-old-and-new.log"
stop_sshd
exit $status

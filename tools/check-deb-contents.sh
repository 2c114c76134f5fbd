#!/bin/sh
# Checks the files of the built packages (dpkg -c) against what each must
# hold, and the door's dependencies: nothing missing, nothing else.
#
#   tools/check-deb-contents.sh <dir with the .debs>
set -eu
dir=${1:-build/deb}
status=0

expect() {
    package=$1
    shift
    deb=$(ls "$dir/${package}"_*.deb 2>/dev/null | grep -v dbgsym | head -1)
    if [ -z "$deb" ]; then
        echo "$package: no package in $dir"
        status=1
        return
    fi
    # Files and links only, without the leading "."; docs are debhelper's.
    got=$(dpkg -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' |
        grep -v "^/usr/share/doc/$package/\(changelog.gz\|copyright\)\$" | sort)
    want=$(printf '%s\n' "$@" | sort)
    if [ "$got" != "$want" ]; then
        echo "$package: files differ (- wanted, + in the package):"
        printf '%s\n' "$want" >"$dir/.want"
        printf '%s\n' "$got" >"$dir/.got"
        diff -u "$dir/.want" "$dir/.got" | tail -n +3 || true
        rm -f "$dir/.want" "$dir/.got"
        status=1
    else
        echo "$package: $(echo "$got" | wc -l) files as expected"
    fi
}

expect zorvapp /usr/bin/zorvapp /usr/share/man/man1/zorvapp.1.gz \
    /usr/bin/zorvapp-inbox /usr/share/man/man1/zorvapp-inbox.1.gz
expect zorvapp-window /usr/bin/zorvapp-window /usr/share/man/man1/zorvapp-window.1.gz \
    /usr/share/applications/zorvapp-window.desktop \
    /usr/share/icons/hicolor/48x48/apps/zorvapp-window.png \
    /usr/share/icons/hicolor/128x128/apps/zorvapp-window.png \
    /usr/share/icons/hicolor/256x256/apps/zorvapp-window.png
expect zorvapp-door /usr/sbin/zorvapp-door /usr/share/man/man8/zorvapp-door.8.gz \
    /usr/share/doc/zorvapp-door/README.Debian.gz /usr/share/doc/zorvapp-door/door.md.gz \
    /etc/zorvapp-door/sshd.conf /etc/zorvapp-door/mail.conf /etc/security/limits.d/zorvapp-door.conf /etc/cron.d/zorvapp-door \
    /lib/systemd/system/zorvapp-door-collect.service /lib/systemd/system/zorvapp-door-collect.timer \
    /usr/share/lintian/overrides/zorvapp-door

door_depends=$(dpkg-deb -f "$dir"/zorvapp-door_*.deb Depends)
for need in "zorvapp (=" openssh-server adduser; do
    case "$door_depends" in
    *"$need"*) ;;
    *)
        echo "zorvapp-door: Depends lacks $need: $door_depends"
        status=1
        ;;
    esac
done
door_recommends=$(dpkg-deb -f "$dir"/zorvapp-door_*.deb Recommends)
case "$door_recommends" in
*cron*) ;;
*)
    echo "zorvapp-door: Recommends lacks cron (the collection without systemd): $door_recommends"
    status=1
    ;;
esac
exit $status

#!/bin/sh
# Installs the Debian packages that a target needs, when run as root;
# otherwise names the missing ones, says how to install them and fails.
#
#   tools/install-deps.sh program   what `make run` needs: compiler, cmake, ninja
#   tools/install-deps.sh window    that, and what `make run-window` needs: the font, SDL2
#   tools/install-deps.sh web       what `make web` and `make serve` need: that, emscripten
#   tools/install-deps.sh test      all that, and everything the tests and benchmarks use
#   tools/install-deps.sh deb       what `make deb` needs: the window's, and debhelper, lintian
set -e

# The program itself: a C++20 compiler and the build tools, and ncurses'
# libtinfo with term.h for the terminal's terminfo entry.
program_packages="g++ make cmake ninja-build libncurses-dev"

# The tests and benchmarks: GoogleTest and Benchmark, libvterm for the
# real-terminal runs, clang with its sanitizer and fuzzer runtimes for the
# input decoder's fuzz target, libpng for the pictures, clang-tidy for
# `make tidy` (CI runs it).
test_packages="clang libclang-rt-14-dev clang-tidy pkg-config libgtest-dev libgmock-dev libbenchmark-dev
libvterm-dev libpng-dev"

# The window machine (make run-window): the VGA display's font (console-data's
# default8x16, read through zlib), SDL2, and libpng for its icon at build time.
window_packages="console-data zlib1g-dev libsdl2-dev libpng-dev"
# The pictures and the window's tests: those, an X server, synthetic input,
# Xlib for the tests' screenshots, XTEST for the window's benchmark keys,
# XFixes for the pointer's cursor and a window manager (openbox) for the
# window's frame on a laptop-sized desktop.
test_packages="$test_packages $window_packages libx11-dev libxtst-dev libxfixes-dev xvfb xdotool
openbox"
# The door's test and the scale benchmark through sshd: a real OpenSSH server
# and client.
test_packages="$test_packages openssh-server openssh-client"
# The door's mail: a real MTA (exim, run by the test with a configuration of
# its own) and Python's email parser reading the messages back.
test_packages="$test_packages exim4-daemon-light python3"
# The door through PuTTY at its defaults (under Xvfb, keys by xdotool), and
# puttygen for the published key in PuTTY's format.
test_packages="$test_packages putty putty-tools"
# The terminal given back inside tmux: its keys before and after a run.
test_packages="$test_packages tmux"

# The web page: Debian's emscripten (its optimizer needs node-acorn), the
# VGA display's font and zlib for the host tools it embeds, python3 for
# `make serve`; Chromium for the page's test in a browser.
web_packages="emscripten node-acorn console-data zlib1g-dev python3"
test_packages="$test_packages $web_packages chromium"
# npm brings axe-core, the accessibility checker of the page's test, into the
# build tree (a Node.js from elsewhere may bring its own npm).
command -v npm >/dev/null 2>&1 || test_packages="$test_packages npm"
# The DOS program's test: clang and binutils build it, DOSBox runs it.
test_packages="$test_packages binutils dosbox"

# The Debian packages (make deb): debhelper and dpkg-dev build them, lintian
# checks them (dpkg-buildpackage wants build-essential); the window is in
# them, so its packages too.
deb_packages="build-essential debhelper dpkg-dev lintian"

case "$1" in
program) packages="$program_packages" ;;
window) packages="$program_packages $window_packages" ;;
web) packages="$program_packages $web_packages" ;;
deb) packages="$program_packages $window_packages $deb_packages" ;;
test) packages="$program_packages $test_packages" ;;
*)
    echo "usage: $0 program|window|web|test|deb" >&2
    exit 2
    ;;
esac

missing=""
# Each once: the groups share some.
for p in $(printf '%s\n' $packages | sort -u); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # Wait for another package manager run rather than fail on its lock.
    apt="apt-get -qq -o DPkg::Lock::Timeout=600"
    $apt update
    # shellcheck disable=SC2086
    $apt install -y --no-install-recommends $missing >/dev/null
    # fontconfig builds its cache when it is set up, before the fonts that
    # come after it in the same run: without a cache that knows them, every
    # program that draws text (the window manager of the window's tests)
    # scans the font folders itself at its start, tens of seconds.
    if command -v fc-cache >/dev/null 2>&1; then
        fc-cache -s
    fi
else
    echo "missing Debian packages:$missing" >&2
    echo "as root, install them (or run this make target as root, which does the same):" >&2
    echo "    apt-get install --no-install-recommends$missing" >&2
    case "$1" in
    window | web | test)
        # As above: without it the window's tests wait on a window manager
        # that is still scanning the fonts.
        echo "    fc-cache -s" >&2
        ;;
    esac
    exit 1
fi

#!/bin/sh
# Set-up, build, run and test on Debian 12.
#   ./dev.sh run    install what is missing, build, and start kavrel pong (in play/)
#   ./dev.sh test   install what is missing, build, and run every test
#   ./dev.sh package  install what is missing and build the Debian package, kavrel_<version>_amd64.deb
#                     (in build-package/); its path is the last line printed
set -eu
cd "$(dirname "$0")"
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES="g++ make cmake pkg-config liballegro4-dev libx11-dev libxcb1-dev libxau-dev libzip-dev zlib1g-dev libxxhash-dev libgtest-dev xvfb xauth xdotool imagemagick x11-utils z80asm valgrind retroarch retroarch-dev dbus debhelper dpkg-dev fakeroot lintian groff man-db ccache"

install_missing() {
    missing=""
    for p in $PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
}

build() {  # build DIR [cmake options...]
    dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# The Debian package, built the Debian way (dpkg-buildpackage, debhelper) from a copy of the
# source in build-package/kavrel/ (or $KAVREL_PACKAGE_DIR/kavrel/), so that the package's files and
# the .deb stay out of the source tree; the copy is always in the same place, so that ccache finds
# its earlier work.
package() {
    out=${KAVREL_PACKAGE_DIR:-build-package}
    rm -rf "$out/kavrel"
    mkdir -p "$out/kavrel"
    tar -cf - --exclude='./build*' --exclude=./play --exclude=./.git --exclude='./obj-*' \
        --exclude=./debian/kavrel --exclude=./debian/.debhelper --exclude=./debian/tmp . |
        tar -xf - -C "$out/kavrel"
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    arch=$(dpkg-architecture -q DEB_HOST_ARCH)
    rm -f "$out"/kavrel_* "$out"/kavrel-dbgsym_*
    (cd "$out/kavrel" && dpkg-buildpackage -us -uc -b -j"$JOBS")
    case $out in
    /*) echo "$out/kavrel_${version}_$arch.deb" ;;
    *) echo "$PWD/$out/kavrel_${version}_$arch.deb" ;;
    esac
}

case "${1:-}" in
package)
    install_missing
    package
    ;;
run)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    mkdir -p play/roms
    # The settings for playing from play/, written once, whole or not at all; a file that is
    # there is kept as it is, and one that cannot be written is tried again by the next run.
    tools/play_ini.sh play || true
    cd play
    exec ../build/kavrel pong
    ;;
test)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    ctest --test-dir build --output-on-failure -j "$JOBS"
    # The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
    # thread tests under ThreadSanitizer.
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DKAVREL_SANITIZE=address,undefined
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" -L unit
    build build-tsan -DCMAKE_BUILD_TYPE=Debug -DKAVREL_SANITIZE=thread
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R 'Threads\.'
    echo "All tests passed."
    ;;
*)
    echo "usage: ./dev.sh run | ./dev.sh test | ./dev.sh package" >&2
    exit 2
    ;;
esac

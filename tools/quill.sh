#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs what is missing, builds,
# then starts the program ("run"), runs the whole test suite ("test") or makes the
# Debian package ("package").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

packages=(build-essential cmake qt6-base-dev qt6-svg-dev qt6-translations-l10n
          # Qt's accessibility switch, flipped by tests and benchmarks standing in for a reader
          qt6-base-private-dev
          fonts-ipafont-gothic xvfb xauth xdotool python3
          xclip imagemagick desktop-file-utils appstream file
          # the MIME type of logs checked and opened as a desktop opens it
          shared-mime-info libxml2-utils xdg-utils libfile-mimeinfo-perl
          # the end-to-end tests' input method and screen-reader client
          dbus ibus ibus-mozc libnss-wrapper
          at-spi2-core python3-gi gir1.2-atspi-2.0)

. "$here/tools/install_missing.sh"

build() {
    local dir=$1; shift
    # A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so other checkouts of the same code hit the cache.
    export CCACHE_BASEDIR="$here"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    build build
    exec ./build/quillbook
    ;;
test)
    install_missing "${packages[@]}"
    build build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
test-asan)
    # The same suite built with the address and undefined-behaviour sanitizers. Leaks
    # are reported except those inside system libraries listed in tools/lsan.supp.
    install_missing "${packages[@]}"
    build build-asan -DQUILL_SANITIZE=ON
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
    ;;
package)
    install_missing "${packages[@]}"
    build build
    (cd build && cpack -G DEB)
    ;;
*)
    echo "usage: $0 run|test|test-asan|package" >&2
    exit 2
    ;;
esac

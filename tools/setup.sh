#!/usr/bin/env bash
# Installs every Debian package that building, testing, linting, packaging and benchmarking need (cpack
# needs file; the lint lists its files with git; the manual pages are read with man; MinGW-w64
# compiles the shared code for Windows; a screen reader test reads the window over the accessibility bus).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    hyperfine rsync openssl xvfb xauth
    at-spi2-core dbus-daemon python3-pyatspi
    jdupes rdfind fdupes rmlint
    qt6-translations-l10n locales libc-l10n desktop-file-utils appstream dpkg-dev
    btrfs-progs strace acl
    file git man-db
    libsqlite3-dev unison libxxhash-dev
    clang-format clang-tidy
    g++-mingw-w64-x86-64-posix
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: every package is installed"
else
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The tests compare the French system messages with those of a French locale.
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
    "${sudo_cmd[@]}" localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi

#!/usr/bin/env bash
# Installs every Debian package that building and testing Calvanet Max needs. Quick when all are there.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    libsqlcipher-dev libsqlite3-0
    libboost-serialization-dev libboost-filesystem-dev libboost-system-dev
    zlib1g-dev libjsoncpp-dev libssl-dev
    libxml2-dev libminizip-dev poppler-utils libpoppler-glib-dev catdoc xdg-utils
    libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui libreoffice-draw-nogui
    libcurl4-openssl-dev python3-pyftpdlib python3-openssl
    libwxgtk3.2-dev libwxgtk-webview3.2-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth locales util-linux
    libgmime-3.0-dev shared-mime-info
    libhunspell-dev hunspell-en-us hunspell-de-de
    libemail-outlook-message-perl
    libemail-address-perl
    curl wget
    tzdata python3
    libx11-dev libxtst-dev libxext-dev libxdamage-dev xdotool openbox dbus python3-dbus python3-gi
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages are installed"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

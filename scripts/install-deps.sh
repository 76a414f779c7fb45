#!/usr/bin/env bash
# Installs every Debian 12 package that QUELTO's build, tests and app need. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git lld
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev
    qt6-qpa-plugins qt6-image-formats-plugins libqt6sql6-sqlite
    libsqlite3-dev libsqlitecpp-dev libxcb1-dev libx11-dev
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg sox
    pulseaudio pulseaudio-utils libpulse-dev
    libtag1-dev libfftw3-dev libspdlog-dev qcoro-qt6-dev libexpected-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-inter fonts-jetbrains-mono fonts-material-design-icons-iconfont fonts-noto-color-emoji
    xvfb xauth poppler-utils locales
    python3 python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run a second time under a German locale (comma as the decimal separator).
# locale-gen builds every locale listed in /etc/locale.gen, so the entry goes there first.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    if grep -qE '^[#[:space:]]*de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        $sudo sed -i -E 's/^[#[:space:]]*(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
    else
        echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen
fi

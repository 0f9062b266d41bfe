#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs, only those that are missing.
# The three fonts are the desktops' own (DejaVu Sans the plainest, Noto Sans
# KDE's and fontconfig's sans-serif once installed, Cantarell GNOME's): the
# printouts print in the program's font, and the tests print and lay out the
# windows in each of them.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev qt6-serialport-dev libqt6serialport6 libgl-dev
      libsqlite3-dev sqlite3 libcurl4-openssl-dev zlib1g-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
      poppler-utils xvfb xauth mdbtools-dev clang-14 libclang-rt-14-dev
      fonts-dejavu-core fonts-noto-core fonts-cantarell)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

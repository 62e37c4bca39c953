#!/usr/bin/env bash
# Installs everything the game, its tests and its benchmarks need on Debian.
# Runs as root or through sudo; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libasan8 libubsan1 libtsan2
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libx11-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0 mesa-common-dev
  libglm-dev nlohmann-json3-dev libsimdjson-dev
  libcurl4-openssl-dev ca-certificates
  libpcre2-dev
  librecast-dev
  libenet-dev
  redis-server libhiredis-dev
  libopus-dev
  libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libcpp-httplib-dev
  xvfb xauth
  libxtst6 libx11-6  # the window tests press the X server's own pointer (XTest)
)

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q || true
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

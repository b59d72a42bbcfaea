#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the sample data need.
# A no-op when everything is already there; otherwise one apt-get update, then install by name.
set -euo pipefail

packages=(
  build-essential cmake ninja-build mold clang libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libpugixml-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libdeflate-dev libopenjp2-7-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libpixman-1-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libvorbis-dev
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}" >/dev/null

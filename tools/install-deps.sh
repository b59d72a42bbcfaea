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
  xvfb xauth libxtst-dev libxfixes-dev xfonts-base twm openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the Debian packages the build needs: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Quiet and without questions. apt's own chatter (debconf's "delaying package configuration",
# invoke-rc.d's "policy-rc.d denied execution" in containers) is not an error: it goes to a log
# that is shown only when the installation fails. The setting goes through env so that sudo,
# which clears the environment, passes it on.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0)
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing the packages failed; apt-get's output is above." >&2
  exit 1
fi

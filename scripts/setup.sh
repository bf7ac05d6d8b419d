#!/usr/bin/env bash
# Installs what vevozi needs to build, test and run, from Debian's packages.
# Idempotent: quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libmosquitto-dev mosquitto mosquitto-clients openssl ca-certificates
  help2man man-db groff-base desktop-file-utils appstream dpkg-dev file qt6-svg-dev lintian systemd
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmodbus-dev
  libtomlplusplus-dev
  libcpp-httplib-dev nlohmann-json3-dev
  prometheus influxdb
  clang libclang-rt-14-dev lld
  fonts-liberation fonts-wqy-microhei
  xvfb xauth
  g++-mingw-w64-x86-64-posix wine wine64 zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

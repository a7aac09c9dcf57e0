#!/usr/bin/env bash
# Brings every build, test and demo dependency onto a Debian 12 machine.
# Idempotent: packages already present are left alone, and nothing is printed then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang clang-format clang-tidy libclang-rt-14-dev llvm
  googletest libgtest-dev libgmock-dev
  libssl-dev openssl libjsonparser-dev nlohmann-json3-dev libdeflate-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev qt6-qpa-plugins
  libusb-1.0-0-dev libudev-dev libxcb1-dev libx11-dev libxfixes-dev
  umockdev libumockdev-dev libumockdev0 libglib2.0-dev
  libsystemd-dev python3-dbusmock dbus-daemon
  dfu-util
  xvfb xauth x11-apps xdotool imagemagick fonts-liberation2 fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev file man-db groff-base lintian
  qt6-translations-l10n
  time python3 sqlite3 libsqlite3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

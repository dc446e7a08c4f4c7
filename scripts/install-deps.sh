#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Plovet.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libx11-dev libxrandr-dev libxfixes-dev libxext-dev libxcursor-dev libxi-dev
  libbrotli-dev brotli nlohmann-json3-dev libgtest-dev
  nodejs npm
  xvfb xdotool x11-xserver-utils x11-utils xclip dbus dbus-x11 adwaita-icon-theme
  x11-xkb-utils xkb-data
  lsof procps python3 python3-gi gir1.2-glib-2.0 imagemagick xcompmgr
  at-spi2-core gir1.2-atspi-2.0
  desktop-file-utils gir1.2-gtk-3.0
  xfwm4 wmctrl xterm
  clang libclang-rt-14-dev libxml2-dev
  sway xwayland libwayland-dev libxkbcommon-dev
)

# One dpkg query for the whole list: asking package by package costs over a second per start.
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p:installed "* ]] || missing+=("$p")
done
# Node comes from the machine image on some hosts; only ask apt for it when none is there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page packages only when they are absent or the lock file changed since they were
# installed: the stamp inside node_modules holds the hash of the lock file npm ci installed.
if [ -f pages/package-lock.json ]; then
  # The Node on PATH, found or just installed, must suit the tool chain the lock file pins;
  # checked on every run, since a Node switched under installed packages fails far less clearly.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "install-deps: node and npm are needed on PATH for the page (Debian's nodejs and npm)" >&2
    exit 1
  fi
  if ! node scripts/node-version-check.cjs pages/package-lock.json; then
    echo "install-deps: $(command -v node) cannot build the page; see above" >&2
    exit 1
  fi
  stamp=pages/node_modules/.plovet-lock.sha256
  lock_hash="$(sha256sum pages/package-lock.json | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
    # npm only here, where it runs anyway: it must read the lock file's format (npm 7 or later).
    if ! node scripts/node-version-check.cjs pages/package-lock.json --npm "$(npm --version)"; then
      echo "install-deps: $(command -v npm) cannot install the page packages; see above" >&2
      exit 1
    fi
    (cd pages && npm ci --no-audit --no-fund)
    echo "$lock_hash" > "$stamp"
  fi
fi

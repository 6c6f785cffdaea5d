#!/usr/bin/env bash
# Installs what is missing (Debian packages, KindEditor from npm) and builds everything.
# On a ready machine it asks no package registry anything and goes straight to the build.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "setup: $*"; }
fail() {
  echo "setup: $*" >&2
  exit 1
}

# Every Debian package the project needs, in one list.
packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-webengine-dev libqscintilla2-qt6-dev libgl-dev libxcb1-dev
  libboost-dev libpcre2-dev libssl-dev libarchive-dev libcurl4-openssl-dev libmd4c-dev libmd4c-html0-dev
  nlohmann-json3-dev libstb-dev
  fonts-noto-cjk fonts-noto-color-emoji xvfb xauth xdotool x11-utils openbox xcompmgr qt6-translations-l10n
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm from another source (nodesource, nvm) serves as well as Debian's.
if command -v npm >/dev/null 2>&1 && command -v node >/dev/null 2>&1; then
  kept=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || kept+=("$p"); done
  missing=("${kept[@]}")
fi
if ((${#missing[@]})); then
  say "installing ${#missing[@]} missing Debian package(s) with apt-get: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || fail "Debian packages are missing (${missing[*]}) and sudo is not installed: run ./scripts/setup.sh as root."
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" apt-get update -qq ||
    fail "apt-get update failed: check the network or the proxy, then run ./scripts/setup.sh again."
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    fail "could not install ${missing[*]}: check the network or the proxy, then run ./scripts/setup.sh again."
else
  say "all ${#packages[@]} Debian packages are installed"
fi

# KindEditor, the browser-side HTML editor, comes from npm at a fixed version.
kindeditor_version=4.1.10
kindeditor=.deps/npm/node_modules/kindeditor
# Reads the version with a JSON parser: the package file spaces its colons unusually.
installed_version() {
  [ -f "$kindeditor/package.json" ] || return 0
  if command -v node >/dev/null 2>&1; then
    node -p 'require(process.argv[1]).version' "$PWD/$kindeditor/package.json" 2>/dev/null || true
  elif command -v python3 >/dev/null 2>&1; then
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$kindeditor/package.json" 2>/dev/null || true
  fi
}
usable_copy() { [ -f "$kindeditor/kindeditor-all.js" ] || [ -f "$kindeditor/kindeditor-all-min.js" ]; }
found=$(installed_version)
if [ "$found" = "$kindeditor_version" ] && usable_copy; then
  say "KindEditor $kindeditor_version is installed in $kindeditor"
else
  say "installing KindEditor $kindeditor_version from npm into .deps/npm (${found:+found $found, }about 9 MB)"
  mkdir -p .deps/npm
  if ! npm install --prefix .deps/npm --no-audit --no-fund --no-save "kindeditor@$kindeditor_version"; then
    if usable_copy; then
      echo "setup: warning: npm failed; going on with the KindEditor ${found:-of unknown version} already in $kindeditor" >&2
    else
      fail "KindEditor $kindeditor_version is missing and npm could not fetch it: check the network or the proxy, then run ./scripts/setup.sh again."
    fi
  fi
fi

if [ ! -f build/build.ninja ]; then
  say "configuring the build in build/"
  cmake -S . -B build -G Ninja
fi
say "building in build/"
cmake --build build

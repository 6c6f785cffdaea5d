#!/usr/bin/env bash
# Installs what is missing (Debian packages, KindEditor from npm) and builds everything.
# On a ready machine it installs nothing and goes straight to the build.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every Debian package the project needs, in one list.
packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-webengine-dev libqscintilla2-qt6-dev libgl-dev
  libboost-dev libpcre2-dev libssl-dev libarchive-dev libcurl4-openssl-dev libmd4c-dev libmd4c-html0-dev
  nlohmann-json3-dev libstb-dev
  fonts-noto-cjk xvfb xauth
)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# KindEditor, the browser-side HTML editor, comes from npm at a fixed version.
kindeditor_version=4.1.10
if ! grep -qs "\"version\": \"$kindeditor_version\"" .deps/npm/node_modules/kindeditor/package.json; then
  mkdir -p .deps/npm
  npm install --prefix .deps/npm --no-audit --no-fund --no-save "kindeditor@$kindeditor_version"
fi

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
cmake --build build

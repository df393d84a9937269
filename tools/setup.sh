#!/usr/bin/env bash
# Installs, only where missing, everything the builds and tests need on Debian 12, and fetches
# Dear ImGui's sources (Debian's source package) into third_party/imgui (ignored by git).
#   tools/setup.sh            native build, sandbox host, tests, Windows cross build and Wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

pkgs=(g++ cmake ninja-build libgtest-dev googletest libbenchmark-dev python3 make dpkg-dev
      libcurl4-openssl-dev openssl ca-certificates libglfw3-dev libgl-dev libgl1 libgl1-mesa-dri xvfb xauth
      g++-mingw-w64-x86-64-posix wine64 binutils-mingw-w64-x86-64
      woff-tools python3-fonttools fonts-noto-cjk)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The font packages come through npm; a node.js that brings its own npm needs no Debian npm.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

need_src=0
[ -f "$root/third_party/imgui/imgui.h" ] || need_src=1

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ "$need_src" -eq 1 ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
   && ! grep -qs '^deb-src .*bookworm main' /etc/apt/sources.list; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/qel-kestrix-src.sources >/dev/null
  updated=0
else
  updated=1
fi

if [ "${#missing[@]}" -gt 0 ] || [ "$need_src" -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

if [ "$need_src" -eq 1 ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get source -qq --download-only imgui >/dev/null 2>&1 || apt-get source -qq --download-only imgui)
  (cd "$tmp" && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  rm -rf "$root/third_party/imgui"
  mkdir -p "$root/third_party"
  mv "$tmp/src" "$root/third_party/imgui"
  rm -rf "$tmp"
  echo "setup: Dear ImGui sources in third_party/imgui"
fi

# The embedded fonts (fetched with npm, cut with fontTools) in fonts/generated; cached, quick when done.
"$root/tools/fonts/prepare_fonts.sh"

#!/usr/bin/env bash
# Installs, only where missing, everything the builds and tests need on Debian 12, and fetches
# Dear ImGui's sources (Debian's source package) into third_party/imgui (ignored by git).
#   tools/setup.sh            native build, sandbox host, tests, Windows cross build and Wine, fuzzing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

pkgs=(g++ cmake ninja-build libgtest-dev googletest libbenchmark-dev python3 make dpkg-dev
      libcurl4-openssl-dev openssl ca-certificates libglfw3-dev libgl-dev libpng-dev libjpeg-dev libgl1 libgl1-mesa-dri
      xvfb xauth g++-mingw-w64-x86-64-posix wine64 binutils-mingw-w64-x86-64
      clang-14 libclang-rt-14-dev ccache woff-tools python3-fonttools fonts-noto-cjk locales)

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

# A deb-src entry for Debian's own sources, made from the machine's configured Debian entry for this
# release (its mirror or proxy address, its options and its key kept): never a fixed archive address.
apt_etc=${KESTRIX_APT_ETC:-/etc/apt}
codename=${KESTRIX_CODENAME:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}
have_deb_src() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]' "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list \
    || grep -Eqs '^Types:.*deb-src' "$apt_etc"/sources.list.d/*.sources
}
# Prints a deb822 stanza: the first enabled "deb" stanza whose suites hold the release and whose
# components hold main, as deb-src for that suite and main; every other field copied as it stands.
deb_src_from_deb822() {
  awk -v suite="$codename" '
    function flush(   i, ok) {
      if (n && !done && types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && enabled != "no" &&
          (" " suites " ") ~ (" " suite " ") && (" " comps " ") ~ / main /) {
        split(uris, u, /[[:space:]]+/)
        print "Types: deb-src"; print "URIs: " u[1]; print "Suites: " suite; print "Components: main"
        for (i = 1; i <= n; i++) print keep[i]
        done = 1
      }
      n = 0; types = uris = suites = comps = enabled = ""; field = ""
    }
    /^#/ { next }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]/ { if (field == "other") keep[++n] = $0; next }
    {
      name = tolower($0); sub(/:.*/, "", name); value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
      gsub(/[[:space:]]+$/, "", value)
      field = "known"
      if (name == "types") types = value
      else if (name == "uris") uris = value
      else if (name == "suites") suites = value
      else if (name == "components") comps = value
      else if (name == "enabled") { enabled = tolower(value); field = "skip" }
      else { keep[++n] = $0; field = "other" }
    }
    END { flush() }' "$@"
}
# Prints a one-line entry: the first "deb [options] address release ... main ..." line, as deb-src.
deb_src_from_lines() {
  awk -v suite="$codename" '
    $1 == "deb" && !done {
      opts = ""; i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
      uri = $i; s = $(i + 1)
      if (s != suite) next
      for (j = i + 2; j <= NF; j++) if ($j == "main") { print "deb-src " opts uri " " suite " main"; done = 1; next }
    }' "$@"
}
add_deb_src() {
  local entry=""
  [ -n "$codename" ] || { echo "setup: cannot tell the Debian release (no VERSION_CODENAME in /etc/os-release)" >&2; return 1; }
  shopt -s nullglob
  local sources=("$apt_etc"/sources.list.d/*.sources) lists=("$apt_etc"/sources.list.d/*.list)
  shopt -u nullglob
  [ -f "$apt_etc/sources.list" ] && lists=("$apt_etc/sources.list" "${lists[@]}")
  if [ "${#sources[@]}" -gt 0 ]; then
    entry=$(deb_src_from_deb822 "${sources[@]}")
    if [ -n "$entry" ]; then
      printf '%s\n' "$entry" | "${sudo_cmd[@]}" tee "$apt_etc/sources.list.d/qel-kestrix-src.sources" >/dev/null
      return 0
    fi
  fi
  if [ "${#lists[@]}" -gt 0 ]; then
    entry=$(deb_src_from_lines "${lists[@]}")
    if [ -n "$entry" ]; then
      printf '%s\n' "$entry" | "${sudo_cmd[@]}" tee "$apt_etc/sources.list.d/qel-kestrix-src.list" >/dev/null
      return 0
    fi
  fi
  echo "setup: no Debian source entry could be made: no enabled 'deb' entry for $codename main in" \
       "$apt_etc/sources.list or $apt_etc/sources.list.d/; add a deb-src line for $codename main" \
       "(needed for Dear ImGui's sources) and run setup again" >&2
  return 1
}

if [ "${KESTRIX_SETUP_SOURCES_ONLY:-0}" = 1 ]; then
  have_deb_src || add_deb_src
  exit $?
fi

if [ "$need_src" -eq 1 ] && ! have_deb_src; then
  add_deb_src || exit 1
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

# A German locale (decimal comma), made from Debian's locales where it is missing: the tests of number
# writing under a comma locale need one.
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  echo "setup: making the locale de_DE.UTF-8"
  if grep -qE '^[#[:space:]]*de_DE\.UTF-8[[:space:]]+UTF-8' /etc/locale.gen 2>/dev/null; then
    "${sudo_cmd[@]}" sed -i -E 's/^[#[:space:]]*(de_DE\.UTF-8[[:space:]]+UTF-8)/\1/' /etc/locale.gen
  else
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# The embedded fonts (fetched with npm, cut with fontTools) in fonts/generated; cached, quick when done.
"$root/tools/fonts/prepare_fonts.sh"

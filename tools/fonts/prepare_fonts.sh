#!/usr/bin/env bash
# Makes the font files the build embeds, in fonts/generated/ (ignored by git; nothing here is committed):
#   - the 56 fonts of the font choice, from the npm packages pinned by fonts/package-lock.json
#     (Metamorphous comes as WOFF and is turned into a TrueType file with woff2sfnt);
#   - the Chinese font: face 2 (Noto Sans CJK SC) of Debian's fonts-noto-cjk collection, cut by
#     cut_cjk_font.py, and its coverage bitmap.
# The work is cached under ~/.cache/qel-kestrix/fonts (KESTRIX_FONT_CACHE), keyed by a hash of every
# input, so a second worktree or a reconfigure copies instead of fetching and cutting again; the
# npm packages are cached by the lock file's hash alone.
#   tools/fonts/prepare_fonts.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/fonts/generated}
collection=${KESTRIX_CJK_COLLECTION:-/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc}
face=2
# Debian's interpreter: that is where python3-fonttools is installed, whatever python3 is first on PATH.
python=/usr/bin/python3
cache=${KESTRIX_FONT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/qel-kestrix/fonts}
sources=$root/fonts/font_sources.tsv
lock_file=$root/fonts/package-lock.json

fail() {
  echo "prepare_fonts: $*" >&2
  echo "prepare_fonts: tools/setup.sh installs what is needed (nodejs npm woff-tools python3-fonttools fonts-noto-cjk)" >&2
  exit 1
}
command -v npm >/dev/null || fail "npm is missing"
command -v woff2sfnt >/dev/null || fail "woff2sfnt is missing (Debian package woff-tools)"
"$python" -c 'import fontTools' 2>/dev/null || fail "fontTools is missing for $python (Debian package python3-fonttools)"
[ -f "$collection" ] || fail "$collection is missing (Debian package fonts-noto-cjk)"

mapfile -t rows < <(grep -v '^#' "$sources" | grep -v '^$')
for row in "${rows[@]}"; do
  IFS=$'\t' read -r key _ _ <<<"$row"
  [ -f "$root/fonts/licenses/$key.txt" ] || fail "no licence text fonts/licenses/$key.txt for $key"
done

key=$(cat "$lock_file" "$sources" "$0" "$root/tools/fonts/cut_cjk_font.py" "$collection" | sha256sum | cut -c1-24)
if [ "$(cat "$out/.stamp" 2>/dev/null)" = "$key" ]; then
  exit 0
fi

mkdir -p "$cache"
exec 8>"$cache/.lock"
flock 8

made=$cache/$key
if [ ! -f "$made/.complete" ]; then
  npm_dir=$cache/npm-$(sha256sum <"$lock_file" | cut -c1-24)
  if [ ! -f "$npm_dir/.complete" ]; then
    echo "prepare_fonts: fetching the font packages (npm ci)"
    rm -rf "$npm_dir"
    mkdir -p "$npm_dir"
    cp "$root/fonts/package.json" "$lock_file" "$npm_dir/"
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null) \
      || fail "npm ci failed in $npm_dir"
    touch "$npm_dir/.complete"
  fi
  rm -rf "$made.tmp"
  mkdir -p "$made.tmp"
  for row in "${rows[@]}"; do
    IFS=$'\t' read -r name file _ <<<"$row"
    src=$npm_dir/node_modules/$file
    [ -f "$src" ] || fail "$file is not in the fetched packages"
    case "$file" in
      *.woff) woff2sfnt "$src" >"$made.tmp/$name.ttf" 2>/dev/null || fail "woff2sfnt failed on $file" ;;
      *) cp "$src" "$made.tmp/$name.ttf" ;;
    esac
    magic=$(head -c 4 "$made.tmp/$name.ttf" | od -An -tx1 | tr -d ' \n')
    [ "$magic" = 00010000 ] || [ "$magic" = 74727565 ] || fail "$name.ttf is no TrueType file"
  done
  echo "prepare_fonts: cutting the Chinese face of $collection"
  "$python" "$root/tools/fonts/cut_cjk_font.py" "$collection" "$face" \
    "$made.tmp/notosanscjk.otf" "$made.tmp/cjk_coverage.bin" || fail "cutting the Chinese font failed"
  touch "$made.tmp/.complete"
  rm -rf "$made"
  mv "$made.tmp" "$made"
fi

rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cp "$made"/*.ttf "$made"/*.otf "$made"/*.bin "$out.tmp/"
echo "$key" >"$out.tmp/.stamp"
rm -rf "$out"
mv "$out.tmp" "$out"
echo "prepare_fonts: fonts in $out"

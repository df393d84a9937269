#!/usr/bin/env bash
# Screenshots of the four meter designs and of the compact view on the sandbox's scripted fight, for
# docs/. Each run starts from a "fenster.ini" written here, so the pictures do not depend on what an
# earlier run saved. Needs the native build of qel-sandbox and Xvfb.
#
#   tools/sandbox/design_shots.sh [OUT_DIR]      (default: docs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/docs}
sandbox=$root/build/native/tools/qel-sandbox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run with the settings lines on stdin; the last frame goes to $1 (uncompressed).
run() {
    rm -rf "$work/dir" && mkdir -p "$work/dir"
    { echo "dv=1"; cat; } > "$work/dir/fenster.ini"
    xvfb-run -a -s "-screen 0 1280x720x24" "$sandbox" --frames 420 --speed 8 --dir "$work/dir" \
        --screenshot "$1" > /dev/null
}

for design in classic zevuzizuvo details fairy; do
    file=design_$design
    [ "$design" = zevuzizuvo ] && file=design_picture
    printf 'theme=%s\nx=40\ny=40\nw=560\nh=420\ntab=dmg\n' "$design" | run "$work/$file.png"
    python3 "$root/tools/sandbox/shrink_png.py" "$work/$file.png" "$out/$file.png" 20 20 600 460
done

# The compact view in each design, side by side (the design is a global setting: one run each).
parts=()
for design in classic zevuzizuvo details fairy; do
    h=74
    [ "$design" = zevuzizuvo ] && h=86 # room for the level bar
    printf 'theme=%s\nx=40\ny=40\nw=250\nh=%d\ntab=compact\n' "$design" "$h" | run "$work/compact_$design.png"
    parts+=("$work/compact_$design.png")
done
python3 - "$root/tools/sandbox" "$out/compact_view.png" "${parts[@]}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from shrink_png import read_png, write_png
x, y, w, h = 28, 28, 274, 110
rows = None
for path in sys.argv[3:]:
    _, _, ch, src = read_png(path)
    crop = [r[x * ch:(x + w) * ch] for r in src[y:y + h]]
    rows = crop if rows is None else [a + b for a, b in zip(rows, crop)]
write_png(sys.argv[2], w * (len(sys.argv) - 3), h, ch, rows)
PY

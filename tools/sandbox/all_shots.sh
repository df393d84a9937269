#!/usr/bin/env bash
# Remakes every picture in docs/ from a clean build: the sandbox host runs the real add-on on its
# built-in fight for the screens, and qel-viewshot draws the views from the texts that qel-liveview
# writes for the same fight's recorded forward stream. Each
# sandbox run starts from an empty add-on folder and the settings its flags give, so no picture
# depends on what an earlier run saved. The runs share a private network (when unshare can make
# one), so a companion server or another sandbox on this machine cannot change a picture, and a
# display (Xvfb when there is none).
#
#   tools/sandbox/all_shots.sh [--no-build] [OUT_DIR]     (default: docs)
#
# The build goes to build/shots (configured afresh; the compiler cache tools/test.sh uses keeps it
# quick: tools/compiler_cache.sh).
# Needs what tools/setup.sh installs, Xvfb and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

build=1
if [ "${1:-}" = "--no-build" ]; then
    build=0
    shift
fi
out=$(mkdir -p "${1:-$root/docs}" && cd "${1:-$root/docs}" && pwd)
bin=$root/build/shots/tools

if [ "$build" = 1 ] && [ -z "${QEL_SHOTS_INSIDE:-}" ]; then
    rm -rf "$root/build/shots"
    . "$root/tools/compiler_cache.sh"
    cmake -S "$root" -B "$root/build/shots" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_TESTS=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER="$compiler_cache_launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$compiler_cache_launcher" > /dev/null
    cmake --build "$root/build/shots" -j 3 --target qel-sandbox qel-viewshot qel-liveview QEL_Kestrix > /dev/null
fi

# Once: into a private network with its loopback up, and onto a display.
if [ -z "${QEL_SHOTS_INSIDE:-}" ]; then
    export QEL_SHOTS_INSIDE=1
    inner=("$0" --no-build "$out")
    if [ -z "${DISPLAY:-}" ]; then
        inner=(xvfb-run -a -s "-screen 0 1280x720x24" "${inner[@]}")
    fi
    if unshare -rn true 2> /dev/null; then
        exec unshare -rn sh -c 'ip link set lo up 2> /dev/null || true; exec "$@"' sh "${inner[@]}"
    fi
    exec "${inner[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shrink() { python3 "$root/tools/sandbox/shrink_png.py" "$@"; }
started=$(date +%s)
count=0
failed=0

# shot NAME X Y W H -- SANDBOX_FLAGS...: one sandbox run from an empty folder; its last frame,
# cropped, becomes OUT/NAME.png. W 0: the whole frame.
shot() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    shift 6
    local dir=$work/$name
    mkdir -p "$dir"
    if ! "$bin/qel-sandbox" --headless --dir "$dir/addon" --screenshot "$dir/raw.png" "$@" \
        > "$dir/log" 2>&1; then
        echo "all_shots: $name failed:" >&2
        cat "$dir/log" >&2
        return 1
    fi
    if [ "$w" = 0 ]; then
        shrink "$dir/raw.png" "$out/$name.png"
    else
        shrink "$dir/raw.png" "$out/$name.png" "$x" "$y" "$w" "$h"
    fi
    echo "  $name.png"
}

# view NAME SCENE [FLAGS...]: one qel-viewshot scene as OUT/NAME.png.
view() {
    local name=$1 scene=$2
    shift 2
    "$bin/qel-viewshot" "$scene" "$work/$name.png" --headless --lang 1 "$@"
    shrink "$work/$name.png" "$out/$name.png"
    echo "  $name.png"
}

# Up to three runs at a time; each holds its frames to 60 per second like a real frame loop.
jobs_running() { jobs -rp | wc -l; }
later() {
    while [ "$(jobs_running)" -ge 3 ]; do wait -n || failed=1; done
    "$@" &
    count=$((count + 1))
}

echo "all_shots: pictures into $out"

# The sandbox on its fight, and the Chinese interface with the numbers in an embedded font.
later shot sandbox 0 0 0 0 -- --frames 900 --speed 2
later shot sandbox_chinese 0 0 0 0 -- --chinese --set fnum=inter --frames 900 --speed 2

# The four designs at work in German and in English, 25 s into the boss fight.
for lang in 1 2; do
    suffix=""
    [ "$lang" = 2 ] && suffix=_en
    for design in classic zevuzizuvo details fairy; do
        file=design_$design
        [ "$design" = zevuzizuvo ] && file=design_picture
        later shot "$file$suffix" 20 20 600 460 -- --frames 420 --speed 4 --set lang=$lang --set theme=$design \
            --set x=40 --set y=40 --set w=560 --set h=420 --set tab=dmg
    done
done

# The header of each design, with the boss fight 42 s in.
for design in details fairy classic zevuzizuvo; do
    later shot "header_$design" 20 20 540 380 -- --frames 690 --speed 4 --set lang=1 --set theme=$design \
        --set x=30 --set y=30 --set w=520 --set h=360 --set tab=dmg
done

# The compact view of each design, side by side.
for design in classic zevuzizuvo details fairy; do
    h=74
    [ "$design" = zevuzizuvo ] && h=86 # room for the level bar
    later shot "compact_$design" 0 0 0 0 -- --frames 420 --speed 4 --set lang=1 --set theme=$design --set x=40 \
        --set y=40 --set w=250 --set h=$h --set tab=compact
done

# The same with the Chinese interface and Chinese squad names.
for design in classic zevuzizuvo details fairy; do
    h=74
    [ "$design" = zevuzizuvo ] && h=86
    later shot "compact_chinese_$design" 0 0 0 0 -- --chinese --frames 420 --speed 4 --set theme=$design \
        --set x=40 --set y=40 --set w=250 --set h=$h --set tab=compact
done

# The fairy design's backdrop and the picture design's levels with their stage pictures.
later shot fairy_backdrop 20 20 600 440 -- --frames 300 --speed 6 --set lang=1 --set theme=fairy --set x=40 \
    --set y=40 --set w=560 --set h=400 --set tab=dmg
# The picture design's levels: the folder that picture_levels_scene.py prepares, about 5 s after
# the load, while the "STUFE 2" badge of the first rise shows (the levels run on the add-on's clock).
picture_levels() {
    python3 "$root/tools/sandbox/picture_levels_scene.py" "$work/picture_levels/addon" > /dev/null
    shot picture_levels 20 20 680 600 -- --frames 310 --speed 4
}
later picture_levels

# Docking and the side overlays (tools/sandbox/layout_scenes.h).
later shot docked_group 1 346 928 362 -- --scene docked --frames 780 --speed 4 --set lang=1
later shot side_overlays 10 10 808 356 -- --scene overlays --frames 1880 --speed 4 --set lang=1

# The options window: English at its first section, German with a search.
later shot options_window 0 0 0 0 -- --frames 200 --set lang=2 --options-section 0
later shot options_search 140 60 1000 600 -- --frames 200 --set lang=1 --options-search Schrift

# The loader tab's panel with each of its tabs, in a roomier loader window.
for tab in 0 1 2 3 4; do
    later shot "panel_tab$tab" 700 40 560 480 -- --frames 160 --set lang=1 --loader-window 700,40,560,480 \
        --panel-tab $tab
done

# The views from the texts the live engine writes for the built-in fight's forward stream.
# The recording gets a network of its own: the other runs' add-ons send their streams to the same
# forward port, and their records would join this one as they happened to come.
own_network=()
if unshare -rn true 2> /dev/null; then
    own_network=(unshare -rn sh -c 'ip link set lo up && exec "$@"' sh)
fi
engine_views() {
    local cap=$work/fight.cap
    "${own_network[@]}" "$bin/qel-sandbox" --headless --fast --frames 1500 --speed 4 --dir "$work/capture" \
        --capture "$cap" > "$work/capture.log" 2>&1
    local boss="fight=1" # the boss fight (the first fight of the list is the adds' after it)
    write() { "$bin/qel-liveview" write --capture "$cap" --request "$2" > "$work/$1.txt" 2> /dev/null; }
    write boons "tab=boons&bmode=recv&$boss"
    write raid "tab=raid"
    write deaths "tab=deaths&death=1&$boss" # the death (0 is the down before it)
    write player "tab=dmg&scope=boss&player=2001&$boss"
    write cleanses "tab=cleanse&$boss"
    write conditions "tab=debuff&$boss"
    write def "tab=def&$boss"
    write tskill "tab=tskill&$boss"
    local skill
    skill=$(awk -F'\t' '$1 == "KS" { print $2 ":" $3; exit }' "$work/tskill.txt")
    write victims "tab=tskill&tsk=$skill&$boss"
    view boon_table boons --text "$work/boons.txt"
    view raid_check raid --text "$work/raid.txt"
    view deaths_recap deaths --text "$work/deaths.txt"
    view detail_window detail --text "$work/deaths.txt"
    view player_window player --text "$work/player.txt"
    view player_curve curve --text "$work/player.txt"
    view cleanses cleanses --text "$work/cleanses.txt"
    view boss_conditions conditions --text "$work/conditions.txt"
    view defence defence --text "$work/def.txt"
    view enemy_skills enemy_skills --text "$work/tskill.txt"
    view skill_victims victims --text "$work/victims.txt"
}
if [ ${#own_network[@]} -eq 0 ]; then
    # Without one: alone.
    while [ "$(jobs_running)" -gt 0 ]; do
        wait -n || failed=1
    done
fi
later engine_views

while [ "$(jobs_running)" -gt 0 ]; do
    wait -n || failed=1
done
wait || failed=1

# The compact views side by side, from their frames: side_by_side OUT IN...
side_by_side() {
    python3 - "$root/tools/sandbox" "$@" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
from shrink_png import read_png, write_png
x, y, w, h = 28, 28, 274, 110
rows = None
for path in sys.argv[3:]:
    _, _, ch, src = read_png(path)
    crop = [r[x * ch:(x + w) * ch] for r in src[y:y + h]]
    rows = crop if rows is None else [a + b for a, b in zip(rows, crop)]
    os.remove(path)
write_png(sys.argv[2], w * (len(sys.argv) - 3), h, ch, rows)
PY
    echo "  $(basename "$1")"
}
side_by_side "$out/compact_view.png" "$out"/compact_{classic,zevuzizuvo,details,fairy}.png
side_by_side "$out/compact_view_chinese.png" "$out"/compact_chinese_{classic,zevuzizuvo,details,fairy}.png

if [ "$failed" != 0 ]; then
    echo "all_shots: some pictures failed (see above)" >&2
    exit 1
fi
echo "all_shots: $count runs in $(( $(date +%s) - started )) s"

#!/usr/bin/env python3
"""The sandbox's smoke test: two headless screenshots of the built-in fight that differ only in the
meter's text font. The picture must not be blank, and the meter's title ("DPS - Vale Guardian", the
same in both runs, unlike the values, which follow the real clock) must differ between the two fonts,
which it does only when the host builds and hands back the fonts the add-on registers.

usage: smoke_test.py SANDBOX WORK_DIR
Runs the sandbox under xvfb-run -a when there is no display; exits 77 (skipped) when neither is there.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shrink_png import read_png  # noqa: E402

# The meter window's place (settings below) and the frames: 30 s into the boss fight. TITLE: the band
# of the title left of the fight time.
X, Y, W, H = 40, 40, 420, 260
TITLE = (X, Y, 200, 22)
FRAMES = "90"


def shot(sandbox, work, name, font):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    png = os.path.join(work, name + ".png")
    command = [sandbox, "--headless", "--fast", "--frames", FRAMES, "--speed", "20", "--dir", folder,
               "--screenshot", png]
    for line in ("visible=1", f"x={X}", f"y={Y}", f"w={W}", f"h={H}", "tab=dmg", f"font={font}"):
        command += ["--set", line]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24"] + command
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({run.returncode}):\n{run.stdout}")
    return read_png(png)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sandbox, work = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        print("no display and no xvfb-run: skipped")
        sys.exit(77)
    os.makedirs(work, exist_ok=True)
    a = shot(sandbox, work, "inter", "inter")
    b = shot(sandbox, work, "pressstart", "pressstart")
    width, height, channels, rows = a
    if (width, height) != (1280, 720) or (b[0], b[1]) != (1280, 720):
        sys.exit(f"the screenshots are {width}x{height} and {b[0]}x{b[1]}, not 1280x720")

    # Not blank: many colours, and much of the screen away from the clear colour.
    colours, away = set(), 0
    clear = bytes(rows[0][0:3])
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            px = bytes(row[x:x + 3])
            colours.add(px)
            away += px != clear
    samples = (height // 4) * (width // 4)
    if len(colours) < 40 or away < samples // 20:
        sys.exit(f"the picture looks blank: {len(colours)} colours, {away} of {samples} samples drawn")

    # The title's text: the two fonts give different pixels there.
    tx, ty, tw, th = TITLE
    differing = 0
    for y in range(ty, ty + th):
        ra, rb = rows[y], b[3][y]
        for x in range(tx * channels, (tx + tw) * channels, channels):
            differing += ra[x:x + 3] != rb[x:x + 3]
    if differing < 200:
        sys.exit(f"the meter's title looks the same in Inter and Press Start 2P ({differing} pixels differ): "
                 "the registered fonts were not delivered")
    print(f"ok: {len(colours)} colours, {differing} pixels of the title differ between the two fonts")


if __name__ == "__main__":
    main()

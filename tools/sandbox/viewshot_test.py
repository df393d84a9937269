#!/usr/bin/env python3
"""qel-viewshot's own checks: a scene of a live view text refuses to run without --text (a non-zero
exit, with the reason), and --lang 3 draws the Chinese interface: the deaths scene's heading lines
differ from the English ones; --lang 2 draws the loader tab's panel in English, unlike --lang 1.

usage: viewshot_test.py VIEWSHOT WORK_DIR
The pictures need a display or xvfb-run; without either that part exits 77 (skipped).
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shrink_png import differing_pixels, read_png  # noqa: E402

# The deaths scene's heading lines (back button, name, killer, damage line) in the picture.
HEADING = (20, 40, 520, 70)
# The panel scene's rows below its window chooser: the language row, the tabs and the first section.
PANEL_ROWS = (20, 75, 460, 120)

# A deaths text with one death and its recap, as qel-liveview write gives it for "tab=deaths&death=0".
DEATHS_TEXT = "".join(line + "\n" for line in (
    "S\t1\t2",
    "F\tVale Guardian\t0\t60000\t0\t1\t2000000\t33333\t\t0\t3000\t-1",
    "XL\t0\t0\t44850\t1\t2004\tDorin Glasshand\tChronomancer\t#B679D5\t2\t0\tUnstable Magic Spike"
    "\tVale Guardian\t0",
    "XR\t0\t0\t44850\t1\t2004\tDorin Glasshand\tChronomancer\t#B679D5\tUnstable Magic Spike\tVale Guardian"
    "\t10100",
    "XH\t-3500\t0\tUnstable Magic Spike\t3900\tVale Guardian",
    "XH\t-100\t0\tUnstable Magic Spike\t6200\tVale Guardian",
    "XP\t-10000\t10000",
    "XP\t-3450\t5000",
))


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    viewshot, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)

    for scene in ("boons", "raid", "deaths", "detail", "player", "curve", "defence", "enemy_skills", "victims",
                  "cleanses", "conditions"):
        r = run([viewshot, scene, os.path.join(work, scene + ".png"), "--headless"])
        if r.returncode == 0 or "--text" not in r.stdout:
            sys.exit(f"{scene} without --text: exit {r.returncode}, output:\n{r.stdout}")

    if not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        print("no display and no xvfb-run: the pictures are skipped")
        sys.exit(77)
    text = os.path.join(work, "deaths.txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write(DEATHS_TEXT)
    shots = {}
    for lang in ("2", "3"):
        png = os.path.join(work, f"deaths_{lang}.png")
        command = [viewshot, "deaths", png, "--headless", "--lang", lang, "--text", text]
        if not os.environ.get("DISPLAY"):
            command = ["xvfb-run", "-a"] + command
        r = run(command)
        if r.returncode != 0:
            sys.exit(f"{' '.join(command)} failed ({r.returncode}):\n{r.stdout}")
        shots[lang] = read_png(png)
    differing = differing_pixels(shots["2"], shots["3"], HEADING)
    if differing < 300:
        sys.exit(f"--lang 3 draws the deaths scene's heading as --lang 2 does ({differing} pixels differ)")
    print(f"ok: {differing} pixels of the heading differ between English and Chinese")

    # The loader tab's panel follows --lang too: its tab row differs between German and English.
    panels = {}
    for lang in ("1", "2"):
        png = os.path.join(work, f"panel_{lang}.png")
        command = [viewshot, "panel", png, "--headless", "--lang", lang]
        if not os.environ.get("DISPLAY"):
            command = ["xvfb-run", "-a"] + command
        r = run(command)
        if r.returncode != 0:
            sys.exit(f"{' '.join(command)} failed ({r.returncode}):\n{r.stdout}")
        panels[lang] = read_png(png)
    differing = differing_pixels(panels["1"], panels["2"], PANEL_ROWS)
    if differing < 300:
        sys.exit(f"--lang 2 draws the panel as --lang 1 does ({differing} pixels differ)")
    print(f"ok: {differing} pixels of the panel differ between German and English")


if __name__ == "__main__":
    main()

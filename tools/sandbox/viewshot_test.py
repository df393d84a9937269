#!/usr/bin/env python3
"""qel-viewshot's own checks: a scene of the built-in fight's text refuses to run without --text (a
non-zero exit, with the reason), and --lang 3 draws the Chinese interface: the deaths scene's heading
lines differ from the English ones.

usage: viewshot_test.py VIEWSHOT WORK_DIR
The pictures need a display or xvfb-run; without either that part exits 77 (skipped).
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shrink_png import read_png  # noqa: E402

# The deaths scene's heading lines (back button, name, killer, damage line) in the picture.
HEADING = (20, 40, 520, 70)


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    viewshot, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)

    for scene in ("defence", "enemy_skills", "victims"):
        r = run([viewshot, scene, os.path.join(work, scene + ".png"), "--headless"])
        if r.returncode == 0 or "--text" not in r.stdout:
            sys.exit(f"{scene} without --text: exit {r.returncode}, output:\n{r.stdout}")

    if not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        print("no display and no xvfb-run: the pictures are skipped")
        sys.exit(77)
    shots = {}
    for lang in ("2", "3"):
        png = os.path.join(work, f"deaths_{lang}.png")
        command = [viewshot, "deaths", png, "--headless", "--lang", lang]
        if not os.environ.get("DISPLAY"):
            command = ["xvfb-run", "-a"] + command
        r = run(command)
        if r.returncode != 0:
            sys.exit(f"{' '.join(command)} failed ({r.returncode}):\n{r.stdout}")
        shots[lang] = read_png(png)
    x, y, w, h = HEADING
    en, zh = shots["2"], shots["3"]
    channels = en[2]
    differing = 0
    for row in range(y, y + h):
        a, b = en[3][row], zh[3][row]
        for px in range(x * channels, (x + w) * channels, channels):
            differing += a[px:px + 3] != b[px:px + 3]
    if differing < 300:
        sys.exit(f"--lang 3 draws the deaths scene's heading as --lang 2 does ({differing} pixels differ)")
    print(f"ok: {differing} pixels of the heading differ between English and Chinese")


if __name__ == "__main__":
    main()

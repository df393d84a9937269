#!/usr/bin/env python3
"""The sandbox's smoke test. First the numbers the pictures are made of: the built-in fight's forward
stream, recorded from a headless run, is replayed through qel-liveview write, and the group and total
rows of the boon, damage and condition texts must agree with their members as the add-on defines
them (a total is its rows' sum, shares add up to 100 %, a group row is its members' average or
capped sum); that recording holds the add-on's sender at its latest (--hold-sender), so a frame that
waits for too few of its passes always misses records. The same recording made again, the sender
running as it comes, on one processor with two busy loops beside it must give the same boon,
player, death and condition texts from the same records at the same tick: the pictures made from
them must not depend on how the threads ran. In both recordings every combat record and heartbeat
must lie at the tick its frame gives it, whatever the load. Then two headless
screenshots of the built-in fight that differ only in the meter's text font (their settings,
written from the --set lines, are a new user's first start's but for those lines). The picture must
not be blank, and the meter's title ("DPS - Vale Guardian", the same in both runs) must differ
between the two fonts, which it does only when the host builds and hands back the fonts the add-on
registers. A third screenshot repeats the first with its frames held to 60 per
second instead of as fast as they come: the add-on's clock follows the frames, so the picture must be
the same to the pixel; and a fourth, taken a second of frames later, must show the meter changed (a
clock that stood still would freeze the paced and the fast picture alike).

usage: smoke_test.py SANDBOX LIVEVIEW WORK_DIR
Runs the sandbox under xvfb-run -a when there is no display; the pictures are skipped (exit 77) when
neither is there.
"""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shrink_png import differing_pixels, read_png  # noqa: E402

# The meter window's place (settings below) and the frames: 30 s into the boss fight. TITLE: the band
# of the title left of the fight time.
X, Y, W, H = 40, 40, 420, 260
TITLE = (X, Y, 200, 22)
FRAMES = "90"


def shot(sandbox, work, name, font, fast=True, frames=FRAMES):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    png = os.path.join(work, name + ".png")
    command = [sandbox, "--headless"] + (["--fast"] if fast else []) + ["--frames", frames, "--speed", "20",
                                                                       "--dir", folder, "--screenshot", png]
    for line in ("visible=1", f"x={X}", f"y={Y}", f"w={W}", f"h={H}", "tab=dmg", f"font={font}"):
        command += ["--set", line]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24"] + command
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({run.returncode}):\n{run.stdout}")
    return read_png(png)


# The sandbox's frame clock (frame N at FRAME_CLOCK_START_MS + N * 1000 // 60) and the built-in
# fight's arcdps clock at script time 0: tools/sandbox/main.cpp and scripted_fight.cpp.
FRAME_CLOCK_START_MS = 1_000_000
ARC_TIME_BASE = 5_000_000
HEARTBEAT_INTERVAL_MS = 2000


def frame_time(frame):
    return FRAME_CLOCK_START_MS + frame * 1000 // 60


def record_length(data, p):
    """The length of the forward record at p (as forward_record_length reads it), 0 for no known kind."""
    kind = chr(data[p])
    if kind == "A":
        return 36 + data[p + 34] + data[p + 35 + data[p + 34]]
    return {"E": 81, "H": 11, "N": 14 + data[p + 13], "S": 6 + data[p + 5]}.get(kind, 0)


def capture_records(cap):
    """(tick, kind, event time) of every record of a capture, in order; the event time only for 'E'."""
    with open(cap, "rb") as f:
        data = f.read()
    out, pos = [], 0
    while pos < len(data):
        tick, length = struct.unpack_from("<QI", data, pos)
        p, end = pos + 12, pos + 12 + length
        while p < end:
            n = record_length(data, p)
            if n == 0 or p + n > end:
                sys.exit(f"{cap}: no whole record at byte {p}")
            kind = chr(data[p])
            out.append((tick, kind, struct.unpack_from("<Q", data, p + 1)[0] if kind == "E" else None))
            p += n
        pos = end
    return out


def check_frame_ticks(cap, name):
    """The ticks a capture on the frame clock must hold, found from the frames' times alone: a combat
    record raised in frame F (the first whose script time reaches the event's) is taken at the start
    of frame F + 1 (after the last frame, at the time a next one would have); a heartbeat comes at
    the first such take 2 s after the one before, the first at frame 0. When the sender or the
    capture got to run must move neither."""
    last = CAPTURE_FRAMES - 1
    heartbeats = [frame_time(0)]
    for frame in range(CAPTURE_FRAMES + 1):
        if frame_time(frame) - heartbeats[-1] >= HEARTBEAT_INTERVAL_MS:
            heartbeats.append(frame_time(frame))
    faults, seen_heartbeats, last_frame_records, raised_in = [], [], 0, {}
    for tick, kind, time in capture_records(cap):
        if kind == "H":
            seen_heartbeats.append(tick)
        if kind != "E" or time < ARC_TIME_BASE:
            continue
        at = time - ARC_TIME_BASE
        if at not in raised_in:
            frame = 0
            while int(frame * (1000.0 / 60.0) * CAPTURE_SPEED) < at:  # the sandbox's script_time()
                frame += 1
            raised_in[at] = frame
        frame = raised_in[at]
        want = frame_time(frame + 1)
        last_frame_records += frame == last
        if tick != want and len(faults) < 5:
            faults.append(f"an event of script time {at} ms, raised in frame {frame}, at tick {tick}, not {want}")
    if seen_heartbeats != heartbeats:
        faults.append(f"heartbeats at ticks {seen_heartbeats}, not {heartbeats}")
    if last_frame_records == 0:
        faults.append(f"no records raised in the last frame ({last})")
    if faults:
        sys.exit(f"the {name} is not on the frames' times:\n  " + "\n  ".join(faults))


def records(text, code):
    return [line.split("\t") for line in text.split("\n") if line.split("\t")[0] == code]


def private_network_works():
    if not shutil.which("unshare") or not shutil.which("ip"):
        return False
    r = subprocess.run(["unshare", "-rn", "ip", "link", "set", "lo", "up"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return r.returncode == 0


# The built-in fight's whole stream, recorded headless (all_shots.sh plays it at another speed), and
# the requests whose texts all_shots.sh's pictures show. Its last frame raises the adds' deaths, the
# fight's last events: only the take after the frames gets those records.
CAPTURE_FRAMES, CAPTURE_SPEED = 339, 15
CAPTURE_FLAGS = ["--headless", "--fast", "--frames", str(CAPTURE_FRAMES), "--speed", str(CAPTURE_SPEED)]
SHOWN = ("tab=boons&bmode=recv&fight=1", "tab=dmg&scope=boss&player=2001&fight=1", "tab=deaths&death=1&fight=1",
         "tab=debuff&fight=1")


def capture(sandbox, work, name, loaded=False, held=False):
    """Records the fight's forward stream; loaded: pinned to one processor with two busy loops; held:
    the sender's passes as late as --hold-sender makes them."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    cap = os.path.join(work, name + ".cap")
    command = [sandbox] + CAPTURE_FLAGS + ["--dir", folder, "--capture", cap] + (["--hold-sender"] if held else [])
    # In a private network when one can be made: an add-on running elsewhere on this machine also
    # sends to the forward port, and its records would join the capture.
    if private_network_works():
        command = ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$@"', "sh"] + command
    busy, pin = [], None
    if loaded:
        cpu = min(os.sched_getaffinity(0))
        pin = lambda: os.sched_setaffinity(0, {cpu})  # noqa: E731
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=pin) for _ in range(2)]
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120,
                             preexec_fn=pin)
    finally:
        for b in busy:
            b.kill()
            b.wait()
    if run.returncode != 0:
        sys.exit(f"the capture run failed ({run.returncode}):\n{run.stdout}")
    check_frame_ticks(cap, "capture on a loaded processor" if loaded else "capture with the sender held" if held
                      else "capture")
    return cap


def write(liveview, cap, request):
    """The text of a request, and what it was built from: the records replayed and the tick it is at."""
    r = subprocess.run([liveview, "write", "--capture", cap, "--request", request], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=60)
    if r.returncode != 0:
        sys.exit(f"qel-liveview write {request} failed:\n{r.stderr}")
    # "N entries, M records, text of B bytes at tick T": how the stream was cut into datagrams may
    # vary, the records and the tick may not.
    summary = r.stderr.strip().split(", ", 1)[-1]
    return r.stdout, summary


def check_repeat(sandbox, liveview, work, first):
    """The same capture command again, the sender not held, on a loaded processor, must give the same
    texts from the same records at the same tick as the first run."""
    again = capture(sandbox, work, "capture_loaded", loaded=True)
    for request in SHOWN:
        a, b = write(liveview, first, request), write(liveview, again, request)
        if a != b:
            sys.exit(f"the same capture command, run again unheld on a loaded processor, gives another {request} "
                     f"({a[1]} against {b[1]}):\n{a[0]}\n--- against ---\n{b[0]}")


def check_texts(sandbox, liveview, work):
    """Replays the whole fight's stream and checks the texts' sums; returns what it checked and the
    capture."""
    cap = capture(sandbox, work, "capture", held=True)

    def write_text(request):
        return write(liveview, cap, request)[0]

    faults = []
    boss = "fight=1"  # the boss fight; the adds' fight after it is the first of the list

    # Damage: the fight's total is the sum of the rows' amounts, the shares add up to 100 %.
    for scope in ("all", "boss"):
        text = write_text(f"tab=dmg&scope={scope}&{boss}")
        f, rows = records(text, "F"), records(text, "R")
        if not f or len(rows) < 10:
            faults.append(f"dmg {scope}: {len(f)} F and {len(rows)} R records")
            continue
        total, amounts = float(f[0][6]), [float(r[9]) for r in rows]
        shares = sum(int(float(r[10])) for r in rows)
        if abs(sum(amounts) - total) > 0.5:
            faults.append(f"dmg {scope}: the rows add up to {sum(amounts)}, the fight's total is {total}")
        if abs(shares - 100) > len(rows) / 2:
            faults.append(f"dmg {scope}: the shares add up to {shares} %")

    # Boons: a group's received value is its members' average; its generation to the own subgroup
    # their sum, capped at 25 stacks of Might and 100 % of any other boon.
    for mode in ("recv", "gen"):
        text = write_text(f"tab=boons&bmode={mode}&{boss}")
        columns = [int(r[1]) for r in records(text, "BL")]
        groups = {int(r[1]): [float(v) for v in r[2:14]] for r in records(text, "BG")}
        members = {}
        for r in records(text, "BR"):
            members.setdefault(int(r[4]), []).append([float(v) for v in r[6:18]])
        if len(groups) < 2 or sum(len(m) for m in members.values()) != 10:
            faults.append(f"boons {mode}: {len(groups)} groups, {sum(len(m) for m in members.values())} players")
        for g, values in groups.items():
            rows = members.get(g, [])
            for i, boon in enumerate(columns):
                column = [r[i] for r in rows]
                if mode == "recv":
                    want = sum(column) / len(column) if column else 0
                else:
                    want = min(sum(column), 25 if boon == 740 else 100)
                if abs(values[i] - want) > 0.051:
                    faults.append(f"boons {mode}: group {g}, boon {boon}: {values[i]} where its members give {want:.2f}")

    # Conditions on the boss: the players' values of a column add up to the column's value (unless
    # it is capped: 25 stacks of Vulnerability, 100 % uptime), and a row's score is its shares' sum.
    text = write_text(f"tab=debuff&{boss}")
    columns = [(int(r[1]), int(r[4]), float(r[5])) for r in records(text, "DB")]
    rows = [(float(r[7]), [float(v) for v in r[8:8 + len(columns)]]) for r in records(text, "DU")]
    if len(columns) < 5 or len(rows) < 5:
        faults.append(f"debuff: {len(columns)} conditions, {len(rows)} players")
    for c, (condition, stacking, value) in enumerate(columns):
        column = [r[1][c] for r in rows]
        tolerance = 0.05 * (len(column) + 1)
        capped = value >= (25 if condition == 738 else 1500 if stacking else 100) - 0.05
        if (abs(sum(column) - value) > tolerance and not capped) or (capped and sum(column) < value - tolerance):
            faults.append(f"debuff: condition {condition}: the players give {sum(column):.1f}, the column {value}")
        shares = sum(100 * v / value for v in column)
        if not capped and abs(shares - 100) > 100 * tolerance / value + 0.5:
            faults.append(f"debuff: condition {condition}: the shares add up to {shares:.1f} %")
    for score, values in rows:
        want = sum(100 * v / columns[c][2] for c, v in enumerate(values))
        if abs(score - want) > 0.051:
            faults.append(f"debuff: a score of {score} where the shares give {want:.2f}")
    if faults:
        sys.exit("the live view texts of the built-in fight contradict themselves:\n  " + "\n  ".join(faults))
    return f"{len(columns)} conditions on the boss, {len(groups)} subgroups", cap


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sandbox, liveview, work = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    checked, cap = check_texts(sandbox, liveview, work)
    print(f"ok: the texts agree with themselves ({checked})")
    check_repeat(sandbox, liveview, work, cap)
    print("ok: the same capture command gives the same texts unheld on a loaded processor, and in both captures "
          "every record lies at its frame's tick")
    if not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        print("no display and no xvfb-run: the pictures are skipped")
        sys.exit(77)
    a = shot(sandbox, work, "inter", "inter")
    b = shot(sandbox, work, "pressstart", "pressstart")
    # A few --set lines change only themselves: the bar and text effect are a new user's first start's.
    with open(os.path.join(work, "inter", "fenster.ini"), encoding="utf-8") as f:
        saved = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    first_start = {"bar": "details", "tfx": "2", "font": "inter", "tab": "dmg"}
    wrong = {k: saved.get(k) for k, v in first_start.items() if saved.get(k) != v}
    if wrong:
        sys.exit(f"the settings of a run with --set lines differ from a first start with them: {wrong}")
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
    differing = differing_pixels(a, b, TITLE)
    if differing < 200:
        sys.exit(f"the meter's title looks the same in Inter and Press Start 2P ({differing} pixels differ): "
                 "the registered fonts were not delivered")
    print(f"ok: {len(colours)} colours, {differing} pixels of the title differ between the two fonts")

    paced = shot(sandbox, work, "inter_paced", "inter", fast=False)
    if paced != a:
        changed = sum(ra != rp for ra, rp in zip(rows, paced[3]))
        sys.exit(f"the same screenshot held to 60 frames per second differs in {changed} rows from the one "
                 "taken as fast as the frames came: the picture depends on the machine's speed")
    print("ok: the screenshot is the same with its frames held to 60 per second")

    # The add-on's clock moves with the frames: a second later the meter shows the fight further on
    # (its numbers and time), whether the frames come paced or as fast as they can.
    later = shot(sandbox, work, "inter_later", "inter", frames=str(int(FRAMES) + 60))
    moved = differing_pixels(a, later, (X, Y, W, H))
    if moved < 200:
        sys.exit(f"a second later the meter looks the same ({moved} pixels differ): the add-on's clock stood still")
    print(f"ok: a second later {moved} pixels of the meter changed")


if __name__ == "__main__":
    main()

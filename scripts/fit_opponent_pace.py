#!/usr/bin/env python3
"""Fits the opponents' pace per level (scripts/opponent_pace.json) to the campaign's difficulty
curve: the built-in driver's lead over the best opponent on each level, as TARGETS below says.

    scripts/fit_opponent_pace.py [build/level_drive] [--rounds N] [--only THEME,...]

Each round writes the levels (make_levels.py), plays the campaign with the three drivers
(level_drive --drivers) and moves every level's pace towards its target lead: an opponent's
time goes roughly with 1 / pace, and after the first round each level's own measured slope is
used. It stops when every level is within TOLERANCE of its target or after the rounds, prints
the three drivers' wins per theme, and leaves the levels written with the last pace. The par
times (make_par_times.py) and docs/campaign.md are not touched: run them afterwards.
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
THEMES = ("mountain", "castle", "stadium", "city")
PACE_FILE = os.path.join(HERE, "opponent_pace.json")
TOLERANCE = 0.2  # seconds

# The expert's lead per level, seconds. Within each theme it shrinks from about 4 s to under
# 1.5 s. On the mountains it stays near 4.5 s up to level 6 so that a novice (about 7 % slower
# than the expert there) still wins most of them, while holding the throttle alone (8 s and
# more behind the expert from level 3 on, 5.4 s on level 3) wins none after the first two.
TARGETS = {
    "mountain": [4.9, 4.9, 4.8, 4.8, 4.7, 4.5, 3.4, 2.6, 1.9, 1.3],
    "castle": [4.0, 3.7, 3.4, 3.1, 2.8, 2.5, 2.2, 2.0, 1.8, 1.3],
    "stadium": [4.0, 3.2, 2.5, 1.9, 1.3],
    "city": [4.1, 3.5, 2.7, 2.1, 1.3],
}


def drive(tool):
    """{driver: {(theme, level): (driver s or None, best opponent s, margin)}}."""
    out = subprocess.run([tool, "--drivers"], capture_output=True, text=True)
    tables, current = {}, None
    for line in out.stdout.splitlines():
        if line.startswith("### "):
            current = tables.setdefault(line[4:].strip(), {})
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if current is None or len(cells) < 6 or not cells[0].isdigit():
            continue
        you, best, margin = cells[-3], cells[-2], cells[-1]
        current[(int(cells[0]), int(cells[1]))] = (
            None if you == "DNF" else float(you), None if best == "DNF" else float(best),
            float(margin))
    if "expert" not in tables:
        sys.exit(f"{tool} printed no tables (exit status {out.returncode}): {out.stderr.strip()}")
    return tables


def wins(tables):
    for driver, table in tables.items():
        won = [0] * 4
        raced = [0] * 4
        for (theme, _), (_, _, margin) in table.items():
            raced[theme] += 1
            won[theme] += margin > 0
        print(f"  {driver:8s} " + "  ".join(f"{THEMES[t]} {won[t]}/{raced[t]}" for t in range(4)))


def main():
    args = sys.argv[1:]
    rounds = 6
    only = set(THEMES)
    tool = os.path.join(HERE, "..", "build", "level_drive")
    while args:
        arg = args.pop(0)
        if arg == "--rounds":
            rounds = int(args.pop(0))
        elif arg == "--only":
            only = set(args.pop(0).split(","))
        else:
            tool = arg
    with open(PACE_FILE) as f:
        pace = json.load(f)
    last = {}  # (theme, level): (pace, best opponent s) of the round before
    for round_ in range(rounds):
        subprocess.run([sys.executable, os.path.join(HERE, "make_levels.py")], check=True,
                       stdout=subprocess.DEVNULL)
        tables = drive(tool)
        off = []
        for (theme, level), (you, best, margin) in sorted(tables["expert"].items()):
            name = THEMES[theme]
            if name not in only or you is None or best is None:
                continue
            want = you + TARGETS[name][level]
            p = pace[name][level]
            if abs(margin - TARGETS[name][level]) > TOLERANCE:
                off.append(f"{name}/{level} {margin:+.1f} (want {TARGETS[name][level]:+.1f})")
                slope = -best / p  # d(best)/d(pace) for a time that goes with 1 / pace
                if (theme, level) in last:
                    p0, best0 = last[(theme, level)]
                    if abs(p - p0) > 1e-4 and (best - best0) / (p - p0) < 0:
                        slope = (best - best0) / (p - p0)
                step = max(-0.15, min(0.15, (want - best) / slope))
                last[(theme, level)] = (p, best)
                pace[name][level] = round(min(2.2, max(0.6, p + step)), 4)
        print(f"round {round_ + 1}: {len(off)} levels off target")
        for line in off:
            print("  " + line)
        wins(tables)
        if not off:
            break
        with open(PACE_FILE, "w") as f:
            json.dump(pace, f)
            f.write("\n")
    subprocess.run([sys.executable, os.path.join(HERE, "make_levels.py")], check=True,
                   stdout=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fits the opponents' pace per level (scripts/opponent_pace.json) to the campaign's difficulty
curve, as the three drivers of build/level_drive measure it:

- expert (the built-in driver): wins every level, by about TARGETS[theme][level] seconds;
- novice: wins the levels NOVICE_WINS lists and loses those NOVICE_LOSES lists;
- hold-up (throttle only): loses every level but the first two of the mountains.

    scripts/fit_opponent_pace.py [build/level_drive] [--only THEME[/LEVEL],...] [--spread S]

The trucks come from one campaign run (level_drive --campaign): the truck a player who buys
as the wallet allows has at each level. Each level is then searched on its own: its file is
written at paces from (1 - S) to (1 + S) times the current one (S = 0.06, steps of 0.01), the
three drivers race it at each, and the pace whose results (and its neighbours') keep the goals
above with the expert's lead nearest its target is kept. A search rather than a slope: the trucks pass, hold
back and defend against each other, so a lead does not move smoothly with the pace. The par
times (make_par_times.py) and docs/campaign.md are not touched: run them afterwards.
"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_levels  # noqa: E402  (the layouts and the level writer)

THEMES = ("mountain", "castle", "stadium", "city")
LAYOUTS = {"mountain": make_levels.MOUNTAIN, "castle": make_levels.CASTLE,
           "stadium": make_levels.STADIUM, "city": make_levels.CITY}
TRUCKS = ("ROOKIE HAULER", "DUST RUNNER", "IRON MULE", "GREEN GOLIATH", "NIGHT HOWLER",
          "TITAN X")
PACE_FILE = os.path.join(HERE, "opponent_pace.json")
PAR_FILE = os.path.join(HERE, "par_times.json")

# The expert's lead per level, seconds: within each theme it shrinks from about 4 s to under
# 1.5 s.
TARGETS = {
    "mountain": [4.5, 4.4, 4.3, 4.2, 4.1, 3.9, 3.3, 2.6, 1.9, 1.2],
    "castle": [4.0, 3.7, 3.4, 3.1, 2.8, 2.5, 2.2, 2.0, 1.8, 1.2],
    "stadium": [4.0, 3.2, 2.5, 1.9, 1.2],
    "city": [4.1, 3.5, 2.7, 2.1, 1.2],
}
# A beginner wins most of the mountains and fewer than half of the stadium and the city.
NOVICE_WINS = {"mountain": range(0, 6)}
NOVICE_LOSES = {"stadium": range(2, 5), "city": range(2, 5)}
HOLD_UP_MAY_WIN = {"mountain": range(0, 2)}
ROOM = 0.4  # seconds a goal of winning or losing is kept by, at least
SAFE_LEAD = 0.9  # the expert's lead is never fitted below this
LAST_LEAD = 1.45  # nor above this on a theme's last level


def race(tool, theme, level, truck, driver):
    """(driver s or None, best opponent s or None) of one race."""
    out = subprocess.run([tool, "--theme", str(theme), "--level", str(level), "--truck",
                          str(truck), "--driver", driver], capture_output=True, text=True)
    for line in out.stdout.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 7 and cells[0] == str(theme) and cells[1] == str(level):
            you = None if cells[5] == "DNF" else float(cells[5])
            others = [float(t) for t in cells[6].split(",") if t.strip() != "DNF"]
            return you, (min(others) if others else None)
    sys.exit(f"{tool}: no result for theme {theme} level {level}: {out.stderr.strip()}")


def margin(result):
    you, best = result
    if you is None:
        return -99.0
    return 99.0 if best is None else best - you


def campaign_trucks(tool):
    out = subprocess.run([tool, "--campaign"], capture_output=True, text=True)
    trucks = {}
    for line in out.stdout.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 8 and cells[0].isdigit() and cells[2] in TRUCKS:
            trucks[(int(cells[0]), int(cells[1]))] = TRUCKS.index(cells[2])
    if not trucks:
        sys.exit(f"{tool} --campaign printed no table: {out.stderr.strip()}")
    return trucks


def write_level(theme, level, pace, pars):
    name, shape = LAYOUTS[theme][level]
    data, _, _ = make_levels.make_level(name, pace=pace, **shape)
    if level < len(pars.get(theme, [])):
        data["par"] = pars[theme][level]
    make_levels.write(os.path.join(make_levels.ROOT, theme, f"{level}.json"), data)


def badness(theme, level, expert, novice, hold_up):
    """How far one pace's results are from the goals (0: all kept, the lead on target)."""
    lead = margin(expert)
    score = abs(lead - TARGETS[theme][level])
    if lead < SAFE_LEAD:
        score += 10 + (SAFE_LEAD - lead) * 5
    if level == len(TARGETS[theme]) - 1 and lead > LAST_LEAD:
        score += 3 + (lead - LAST_LEAD)
    if level in NOVICE_WINS.get(theme, ()) and margin(novice) < ROOM:
        score += 3 + (ROOM - margin(novice))
    if level in NOVICE_LOSES.get(theme, ()) and margin(novice) > -ROOM:
        score += 3 + (margin(novice) + ROOM)
    if level not in HOLD_UP_MAY_WIN.get(theme, ()) and margin(hold_up) > -ROOM:
        score += 3 + (margin(hold_up) + ROOM)
    return score


def search(tool, theme_index, level, truck, pace, spread, pars):
    theme = THEMES[theme_index]
    steps = int(round(spread / 0.01))
    tried = []
    with ThreadPoolExecutor(3) as pool:
        for k in range(-steps, steps + 1):
            p = round(pace * (1 + 0.01 * k), 4)
            write_level(theme, level, p, pars)
            runs = [pool.submit(race, tool, theme_index, level, truck, d)
                    for d in ("expert", "novice", "hold-up")]
            expert, novice, hold_up = (r.result() for r in runs)
            tried.append((badness(theme, level, expert, novice, hold_up), abs(k), p,
                          margin(expert), margin(novice), margin(hold_up)))
    # A pace whose neighbours keep the goals too is worth more: small changes elsewhere (a
    # truck, a line) then move the results less.
    def steadiness(i):
        near = [tried[j][0] for j in (i - 1, i + 1) if 0 <= j < len(tried)]
        return tried[i][0] + 0.5 * sum(near) / len(near)

    best = tried[min(range(len(tried)), key=lambda i: (steadiness(i), tried[i][1]))]
    write_level(theme, level, best[2], pars)
    print(f"{theme}/{level} truck {truck}: pace {pace:.4f} -> {best[2]:.4f}  expert "
          f"{best[3]:+.1f} (want {TARGETS[theme][level]:+.1f})  novice {best[4]:+.1f}  "
          f"hold-up {best[5]:+.1f}  {'ok' if best[0] < 1 else 'MISSED'}", flush=True)
    return best[2]


def main():
    args = sys.argv[1:]
    tool = os.path.join(HERE, "..", "build", "level_drive")
    only, spread = None, 0.06
    while args:
        arg = args.pop(0)
        if arg == "--only":
            only = args.pop(0).split(",")
        elif arg == "--spread":
            spread = float(args.pop(0))
        else:
            tool = arg
    with open(PACE_FILE) as f:
        pace = json.load(f)
    pars = {}
    if os.path.exists(PAR_FILE):
        with open(PAR_FILE) as f:
            pars = json.load(f)
    trucks = campaign_trucks(tool)
    for (theme_index, level), truck in sorted(trucks.items()):
        theme = THEMES[theme_index]
        if only and theme not in only and f"{theme}/{level}" not in only:
            continue
        pace[theme][level] = search(tool, theme_index, level, truck, pace[theme][level], spread,
                                    pars)
        with open(PACE_FILE, "w") as f:
            json.dump(pace, f)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

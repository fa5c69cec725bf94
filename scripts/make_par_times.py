#!/usr/bin/env python3
"""Works out every level's par times from the built-in driver's finishing times and writes them
to scripts/par_times.json and into the level files (make_levels.py reads the same file, so a
later run of it keeps them).

    scripts/make_par_times.py [build/level_drive]

Run it after the tracks or the driving change (make_levels.py first): the times follow from
the tool's runs of each level in the truck a player would have by then, once with its expert
driver and once with its novice. Gold is the expert's time (rounded up to the half second),
bronze the novice's (to the second), silver half way between. Where the novice does not
finish, bronze is NOVICE times the expert's. Medals are for show and pay nothing.
"""
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = os.path.join(HERE, "..", "assets", "levels")
THEMES = ("mountain", "castle", "stadium", "city")  # themes 0..3
NOVICE = 1.2  # a first-timer's time against the expert's, where the novice did not finish


def up(seconds, step):
    return math.ceil(seconds / step - 1e-9) * step


def par_for(expert, novice):
    gold = up(expert, 0.5)
    bronze = max(up(novice if novice else expert * NOVICE, 1.0), gold + 1.0)
    silver = up((gold + bronze) / 2, 0.5)
    return {"gold": gold, "silver": silver, "bronze": bronze}


def drive_times(tool, driver):
    """{(theme, level): seconds, None where the driver did not finish} from the tool's table."""
    out = subprocess.run([tool, "--driver", driver], capture_output=True, text=True)
    times = {}
    for line in out.stdout.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 6 or not cells[0].isdigit():
            continue
        times[(int(cells[0]), int(cells[1]))] = None if cells[5] == "DNF" else float(cells[5])
    if not times:
        sys.exit(f"{tool} printed no times (exit status {out.returncode}): {out.stderr.strip()}")
    return times


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "level_drive")
    experts, novices = drive_times(tool, "expert"), drive_times(tool, "novice")
    missed = [key for key, t in experts.items() if t is None]
    if missed:
        sys.exit(f"{tool}: the expert did not finish theme/level {missed}; no par times")
    table = {}
    for theme, folder in enumerate(THEMES):
        levels = sorted(l for (t, l) in experts if t == theme)
        table[folder] = [par_for(experts[(theme, l)], novices.get((theme, l))) for l in levels]
    with open(os.path.join(HERE, "par_times.json"), "w") as f:
        json.dump(table, f, indent=1)
        f.write("\n")
    for folder, pars in table.items():
        for index, par in enumerate(pars):
            path = os.path.join(LEVELS, folder, f"{index}.json")
            with open(path) as f:
                level = json.load(f)
            level["par"] = par
            with open(path, "w") as f:
                json.dump(level, f, separators=(",", ":"))
                f.write("\n")
            print(f"{folder}/{index}: gold {par['gold']:.1f}  silver {par['silver']:.1f}  "
                  f"bronze {par['bronze']:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

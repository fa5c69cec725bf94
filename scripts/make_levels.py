#!/usr/bin/env python3
"""Writes the level files under assets/levels/ from the layouts below.

Each level is laid out by hand as a list of pieces (straights, bends, hairpins, climbs,
jumps, bridges); this script turns the pieces into the dense centre line the game reads,
places the start grid, the finish, coins, view changers before big jumps, fireworks around
the finish and the opponents' driving lines, and checks that a track never runs through
itself except over a bridge. Run it again after changing a layout and commit the JSON:

Each level's par times for the medals come from scripts/par_times.json, which
scripts/make_par_times.py works out from the built-in driver's times (build/level_drive).

The opponents' pace per level comes from scripts/opponent_pace.json (a factor on their skill),
tuned so that a player who buys trucks as the wallet allows wins every level of the campaign
with a lead that shrinks within each theme (build/level_drive --campaign shows it).

    scripts/make_levels.py            # writes assets/levels/*/*.json
    scripts/make_levels.py --check    # only checks, prints lengths
"""
import json
import math
import os
import sys

STEP = 3.0  # metres between centre-line points
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "levels")


def r1(v):
    return round(v, 2)


# ---------------------------------------------------------------- track pieces

def S(length, climb=0.0, width=None, bridge=False, bank=0.0):
    """A straight; climb: height gained over it (eased)."""
    return ("S", length, climb, width, bridge, bank)


def T(angle, radius, climb=0.0, bank=None, width=None, bridge=False):
    """A bend of `angle` degrees (positive: right) on `radius` metres."""
    return ("T", angle, radius, climb, bank, width, bridge)


def J(height, length=10.0, big=False, run_out=45.0):
    """A ramp across the road, then a straight to land on."""
    return ("J", height, length, big, run_out)


def O(kind, offset, size=None, ahead=0.0):
    """An obstacle at the current station (+ahead), `offset` metres right of centre."""
    return ("O", kind, offset, size, ahead)


def LOOP(angle, radius, bank=None):
    """A three-quarter loop that climbs and carries on over a bridge across the road that led
    into it, then comes back down."""
    return [T(angle, radius, 9.0, bank), S(radius + 30, 0, None, True), S(50, -9)]


def C(count=5, offset=0.0, spacing=6.0):
    """A row of coins starting here."""
    return ("C", count, offset, spacing)


class Builder:
    def __init__(self, width):
        self.x = 0.0
        self.z = 0.0
        self.y = 0.0
        self.heading = 0.0
        self.width = width
        self.bank = 0.0
        self.points = []  # [x, y, z, width, bank, bridge]
        self.station = 0.0
        self.ramps = []
        self.obstacles = []
        self.coins = []
        self.view_changers = []
        self._emit()

    def _emit(self):
        self.points.append([self.x, self.y, self.z, self.width, self.bank, 0])

    def _advance(self, length, turn_deg, climb, width, bridge, bank_target):
        n = max(1, int(round(length / STEP)))
        ds = length / n
        y0, w0, b0 = self.y, self.width, self.bank
        w1 = width if width is not None else self.width
        h_step = turn_deg / n
        for i in range(1, n + 1):
            t = i / n
            ease = 0.5 - 0.5 * math.cos(math.pi * t)
            # Turn half before and half after the step, so arcs are symmetric.
            self.heading += h_step * 0.5
            hr = math.radians(self.heading)
            self.x += math.sin(hr) * ds
            self.z += math.cos(hr) * ds
            self.heading += h_step * 0.5
            self.y = y0 + climb * ease
            self.width = w0 + (w1 - w0) * min(1.0, t * 3)
            # Bank eases in over the first 15 m and out over the last 15 m of a bend.
            ramp_in = min(1.0, (i * ds) / 15.0)
            ramp_out = min(1.0, ((n - i) * ds) / 15.0) if bank_target != 0 else 1.0
            self.bank = b0 + (bank_target - b0) * ramp_in
            if bank_target != 0:
                self.bank = bank_target * min(ramp_in, max(ramp_out, 0.0))
            self.station += ds
            self._emit()
            if bridge:
                self.points[-1][5] = 1
                self.points[-2][5] = 1
        self.bank = self.points[-1][4]

    def piece(self, p):
        kind = p[0]
        if kind == "S":
            _, length, climb, width, bridge, bank = p
            self._advance(length, 0, climb, width, bridge, bank)
        elif kind == "T":
            _, angle, radius, climb, bank, width, bridge = p
            if bank is None:
                bank = max(-14.0, min(14.0, math.copysign(min(14.0, 600.0 / radius), angle)))
            length = abs(math.radians(angle)) * radius
            self._advance(length, angle, climb, width, bridge, bank)
            self.bank = 0.0
            self.points[-1][4] = 0.0
        elif kind == "J":
            _, height, length, big, run_out = p
            if big:
                self.view_changers.append({"station": r1(max(0.0, self.station - 30))})
            self.ramps.append({"station": r1(self.station), "width": r1(self.width - 1),
                               "length": length, "height": height, "bigJump": big})
            self._advance(length + run_out, 0, 0, None, False, 0)
        elif kind == "O":
            _, okind, offset, size, ahead = p
            o = {"kind": okind, "station": r1(self.station + ahead), "offset": offset}
            if size:
                o["size"] = size
            self.obstacles.append(o)
        elif kind == "C":
            _, count, offset, spacing = p
            for i in range(count):
                self.coins.append({"station": r1(self.station + i * spacing), "offset": offset})
        else:
            raise ValueError(kind)


# ---------------------------------------------------------------- derived data

def stations(points):
    out = [0.0]
    for a, b in zip(points, points[1:]):
        out.append(out[-1] + math.dist((a[0], a[1], a[2]), (b[0], b[1], b[2])))
    return out


def frame(points, i):
    a = points[max(0, i - 1)]
    b = points[min(len(points) - 1, i + 1)]
    dx, dz = b[0] - a[0], b[2] - a[2]
    n = math.hypot(dx, dz) or 1.0
    return dx / n, dz / n  # forward (flat); right is (fz, -fx)


def line_for(points, sts, base_offset, obstacles, ramps, start_station, skill_gap=6.0,
             jump_speed=None):
    """A driving line: the centre line shifted to `base_offset`, stepping around obstacles and
    kept on each ramp. Opponents keep to lanes either side of the player's line, so there is
    room to pass them."""
    out = []
    i = 0
    while i < len(points):
        s = sts[i]
        if s < start_station - 1:
            i += 1
            continue
        w = points[i][3]
        off = base_offset
        limit = 0
        for r in ramps:
            d = r["station"] - s
            if -r["length"] - 5 < d < 35:
                edge = r["width"] / 2 - 1.6  # every wheel on the ramp
                off = max(-edge, min(edge, off))
                if jump_speed and 0 <= d < 30:
                    limit = jump_speed * (1.15 if r["bigJump"] else 1.0)
        for o in obstacles:
            d = o["station"] - s
            if -12 < d < 28:
                half = (o.get("size", [2, 1, 2])[0]) / 2 + 2.4
                if abs(off - o["offset"]) < half:
                    off = o["offset"] - half if o["offset"] > 0 else o["offset"] + half
        lim = w / 2 - 1.8
        off = max(-lim, min(lim, off))
        fx, fz = frame(points, i)
        p = [r1(points[i][0] + fz * off), r1(points[i][1] + 0.3), r1(points[i][2] - fx * off)]
        if limit:
            p.append(r1(limit))
        out.append(p)
        i += 2  # every 6 m
    # Smooth the sideways steps a little.
    sm = [out[0]]
    for k in range(1, len(out) - 1):
        a, b, c = out[k - 1], out[k], out[k + 1]
        q = [r1((a[j] + 2 * b[j] + c[j]) / 4) for j in range(3)]
        if len(b) == 4:
            q.append(b[3])
        sm.append(q)
    sm.append(out[-1])
    return sm


def check_crossings(name, points):
    """Fails when the track runs through itself other than under or over a bridge."""
    cell = 20.0
    grid = {}
    for i, p in enumerate(points):
        grid.setdefault((int(p[0] // cell), int(p[2] // cell)), []).append(i)
    problems = 0
    for i, p in enumerate(points):
        cx, cz = int(p[0] // cell), int(p[2] // cell)
        for dx in (-1, 0, 1):
            for dz in (-1, 0, 1):
                for j in grid.get((cx + dx, cz + dz), ()):
                    if j <= i + 30:
                        continue
                    q = points[j]
                    flat = math.hypot(p[0] - q[0], p[2] - q[2])
                    need = (p[3] + q[3]) / 2 + 6
                    if flat < need:
                        over = abs(p[1] - q[1]) >= 7 and (p[5] or q[5])
                        if not over:
                            problems += 1
                            if problems < 4:
                                print(f"{name}: track meets itself at points {i} and {j} "
                                      f"({flat:.1f} m apart)", file=sys.stderr)
    return problems == 0


# ---------------------------------------------------------------- levels

def make_level(name, pieces, width=14.0, opponents=1, skill=(0.7,), grip=(6.0,), trucks=(0,),
               seed=1, density=1.0, jump_speed=17.0, coin_every=140.0, pace=1.0):
    # Opponents grow keener as the field grows: two rivals push harder than one, three more.
    skill = tuple(min(0.97, k + [0.0, 0.03, 0.05, 0.05, 0.05][opponents - 1]) for k in skill)
    grip = tuple(g + [0.0, 0.8, 1.4, 1.4, 1.4][opponents - 1] for g in grip)
    # The campaign's pace of the level (opponent_pace.json): every rival this much faster on
    # the straights and, with grip to match, through the bends.
    skill = tuple(r1(min(1.5, k * pace)) for k in skill)
    grip = tuple(r1(min(30.0, g * pace * pace)) for g in grip)  # the level format takes up to 30
    b = Builder(width)
    b.piece(S(40))  # the start straight
    for p in pieces:
        for q in (p if isinstance(p, list) else [p]):
            b.piece(q)
    b.piece(S(110))  # past the finish: room to brake before the road's end
    pts = b.points
    sts = stations(pts)
    length = sts[-1]
    finish = length - 80

    # Coins in rows along the driving lines, besides those the layout placed by hand.
    coins = list(b.coins)
    s = 90.0
    k = 0
    while s < finish - 40:
        lane = [-2.5, 0.0, 2.5][k % 3]
        blocked = any(abs(o["station"] - s) < 40 for o in b.obstacles) or any(
            -15 < s - r["station"] < r["length"] + 40 for r in b.ramps)
        if not blocked:
            for c in range(4):
                coins.append({"station": r1(s + c * 5), "offset": lane})
        s += coin_every
        k += 1

    fireworks = [{"station": r1(finish + 8), "offset": side * (pts[-1][3] / 2 + 4)}
                 for side in (-1, 1)]
    fireworks += [{"station": r1(finish - 10), "offset": side * (pts[-1][3] / 2 + 6)}
                  for side in (-1, 1)]

    # The start grid: with one opponent the player starts beside it; with more, the others
    # start a row or two ahead (a pack of four or five fills two rows ahead of the player).
    lanes = [[2.6], [2.6, -2.6], [2.6, -2.6, 2.6], [2.6, -2.6, 2.6, -2.6],
             [2.6, -2.6, 2.6, -2.6, 2.6]][opponents - 1]
    grid = [[12.0], [20.0, 20.0], [20.0, 20.0, 12.0], [28.0, 28.0, 20.0, 20.0],
            [28.0, 28.0, 20.0, 20.0, 12.0]][opponents - 1]
    opps = []
    names = ["Rex", "Dusty", "Goliath", "Bruno", "Tank", "Moose", "Diesel", "Boulder", "Rusty"]
    for i in range(opponents):
        start = {"station": grid[i], "offset": lanes[i]}
        opps.append({
            "name": names[(seed + i) % len(names)],
            "truck": trucks[i % len(trucks)],
            "start": start,
            "skill": skill[i % len(skill)],
            "cornerGrip": grip[i % len(grip)],
            "line": line_for(pts, sts, lanes[i] * 1.15, b.obstacles, b.ramps, start["station"],
                             jump_speed=jump_speed),
        })
    player_start = 12.0
    level = {
        "version": 1,
        "name": name,
        "track": [[r1(p[0]), r1(p[1]), r1(p[2]), r1(p[3]), r1(p[4])] + ([1] if p[5] else [])
                  for p in pts],
        "start": {"station": player_start, "offset": -2.6},
        "playerLine": line_for(pts, sts, 0.0, b.obstacles, b.ramps, player_start,
                               jump_speed=jump_speed),
        "finish": {"station": r1(finish)},
        "ramps": b.ramps,
        "obstacles": b.obstacles,
        "coins": coins,
        "viewChangers": b.view_changers,
        "fireworks": fireworks,
        "opponents": opps,
        "scenery": {"density": density, "seed": seed},
    }
    ok = check_crossings(name, pts)
    return level, length, ok


# Mountain: climbs, descents and hairpins on the slopes, narrowing roads.
MOUNTAIN = [
    ("Foothill Run", dict(pieces=[S(80), T(40, 120), S(100), T(-60, 100), S(120), T(30, 150),
                                  S(140)], opponents=1, skill=(0.62,), seed=11)),
    ("Pine Climb", dict(pieces=[S(60, 6), T(70, 80, 4), S(90, 8), T(-90, 70, 4), S(100, -6),
                                T(50, 110), S(80, -8), T(-40, 120), S(120)],
                        opponents=1, skill=(0.66,), seed=12)),
    ("First Hairpin", dict(pieces=[S(120, 10), T(175, 22, 6), S(130, 10), T(-75, 40), S(80),
                                   J(1.4), T(40, 100, -8), S(160, -12), T(-30, 140), S(80)],
                           opponents=1, skill=(0.7,), seed=13)),
    ("Ridge Road", dict(pieces=[S(100, 8), T(-80, 60, 6), S(60), T(80, 60, 6), S(60),
                                T(-80, 60, 4), S(100, -10), J(1.6), T(120, 45, -6),
                                S(140, -4), T(-60, 80), S(120)],
                        opponents=2, skill=(0.7, 0.64), trucks=(0, 1), seed=14, width=13)),
    ("Boulder Gully", dict(pieces=[S(90), O("rock", 3.5, [3, 2, 3], 40), S(80), T(90, 55),
                                   O("rock", -3.5, [3, 2, 3], 30), S(100, 10), T(-150, 35, 6),
                                   S(120, 8), O("rock", 3.0, [2.5, 2, 2.5], 50), S(100),
                                   T(100, 50, -10), S(150, -14), J(2.0, 12, True),
                                   T(-50, 120), S(160)],
                           opponents=2, skill=(0.74, 0.68), trucks=(1, 0), seed=15, width=13)),
    ("Switchbacks", dict(pieces=[S(80, 6), T(170, 26, 8), S(110, 14), T(-170, 26, 8),
                                 S(110, 14), T(170, 26, 8), S(110, 12), T(-90, 60), S(200, -18),
                                 T(80, 70, -12), S(180, -20), J(1.8), T(-60, 90), S(180)],
                         opponents=2, skill=(0.76, 0.7), trucks=(1, 2), seed=16, width=12)),
    ("Summit Loop", dict(pieces=[S(120, 12), T(90, 60, 8), S(140, 16), T(90, 55, 6),
                                 S(60, 4), T(60, 70), S(100, -10), J(2.4, 12, True),
                                 T(-120, 45, -8), S(180, -16), T(100, 60), S(120, 8),
                                 T(-70, 80), S(160, -10), T(50, 120), S(200)],
                         opponents=3, skill=(0.78, 0.72, 0.7), trucks=(2, 1, 0), seed=17,
                         width=12)),
    ("Avalanche Pass", dict(pieces=[S(100, 10), T(-60, 70), O("rock", -3, [3, 2.5, 3], 20),
                                    S(90, 10), T(150, 30, 6), S(140, 14),
                                    O("rock", 3, [3, 2, 3], 60), T(-150, 30, 6), S(160, 10),
                                    T(60, 90), S(120, -14), J(2.6, 12, True), S(40),
                                    T(-100, 55, -10), S(200, -20), T(70, 80),
                                    O("rock", 0, [2, 1.5, 2], 30), S(160), T(-40, 130),
                                    S(240, -8)],
                            opponents=3, skill=(0.8, 0.75, 0.72), trucks=(2, 3, 1), seed=18,
                            width=12)),
    ("Glacier Descent", dict(pieces=[S(140, 16), T(120, 50, 10), S(160, 20), T(-170, 28, 8),
                                     S(160, 16), T(170, 28, 8), S(120, 10), T(-60, 90),
                                     S(240, -30), J(2.4, 12, True), T(90, 60, -10),
                                     S(200, -24), T(-120, 45, -6), S(180, -10), J(1.6),
                                     T(60, 90), S(220), T(-45, 150), S(260)],
                             opponents=3, skill=(0.82, 0.78, 0.74), trucks=(3, 2, 2), seed=19,
                             width=11.5)),
    ("King of the Mountain", dict(pieces=[S(120, 14), T(-90, 50, 8), S(150, 18),
                                          T(170, 26, 8), S(150, 18), T(-170, 26, 8),
                                          S(150, 16), T(100, 55, 6),
                                          O("rock", 3, [3, 2.5, 3], 40), S(200, 10),
                                          T(-80, 70), S(180, -20), J(2.8, 13, True),
                                          T(130, 42, -10), S(240, -28),
                                          O("rock", -3, [3, 2, 3], 80), T(-60, 90, -8),
                                          S(200, -16), J(1.8), T(80, 70), S(260, -8),
                                          T(-50, 130), S(320)],
                                  opponents=3, skill=(0.86, 0.82, 0.78), trucks=(4, 3, 3),
                                  seed=20, width=11)),
]

# Castle: walls and towers, a moat bridge over the track's own loop, tight gates.
CASTLE = [
    ("Drawbridge", dict(pieces=[S(100), T(100, 28), S(80, 8), S(80, 0, None, True), S(60, -8),
                                T(-90, 26), S(160)], opponents=1, skill=(0.62,), seed=31)),
    ("Courtyard", dict(pieces=[S(80), T(90, 26), S(70), T(90, 26), S(140), T(-90, 26), S(70),
                               T(-90, 26), S(160)], opponents=1, skill=(0.66,), seed=32,
                       width=13)),
    ("Gatehouse", dict(pieces=[S(80), O("block", 3.5, [2, 1.5, 2], 30), S(60), T(-80, 30),
                               S(90), O("block", -3.5, [2, 1.5, 2], 40), S(80), T(120, 28),
                               S(100), J(1.4), T(-60, 40), S(160)],
                       opponents=1, skill=(0.7,), seed=33, width=13)),
    ("Over the Moat", dict(pieces=[S(140), LOOP(-270, 45),
                                   T(90, 60), S(120), J(1.6), S(40), T(-60, 80),
                                   S(160)],
                           opponents=2, skill=(0.7, 0.65), trucks=(0, 1), seed=34)),
    ("Battlements", dict(pieces=[S(100, 6), T(90, 30, 4), S(120, 6), T(90, 30),
                                 O("barrel", 0, [1.4, 1.4, 1.4], 40), S(100), T(-90, 30),
                                 S(80, -8), J(2.0, 12, True), T(-90, 50, -8), S(140),
                                 T(120, 30), S(180)],
                         opponents=2, skill=(0.74, 0.7), trucks=(1, 0), seed=35, width=12.5)),
    ("Tower Chase", dict(pieces=[S(90), T(-60, 60), S(80), T(120, 35), S(80), T(-120, 35),
                                 S(80), T(120, 35), S(120, 8), T(-90, 50), S(100, -8),
                                 J(1.8), T(60, 80), O("block", -3, [2, 2, 2], 30), S(140),
                                 T(-80, 60), S(180)],
                         opponents=2, skill=(0.76, 0.72), trucks=(1, 2), seed=36, width=12)),
    ("Keep Circuit", dict(pieces=[S(160), LOOP(-270, 50), T(120, 45), S(100), T(-90, 50), S(140),
                                  J(2.2, 12, True), T(80, 60), S(160), T(-60, 80), S(120),
                                  T(90, 50), S(200)],
                          opponents=4, skill=(0.78, 0.75, 0.72, 0.7), trucks=(2, 2, 1, 1), seed=37,
                          width=12)),
    ("Siege Road", dict(pieces=[S(120), O("barrel", 3, [1.4, 1.4, 1.4], 20),
                                O("barrel", -3, [1.4, 1.4, 1.4], 60), S(100), T(90, 40),
                                S(120, 10), T(-150, 32, 6), S(120, 6), T(150, 32),
                                S(120, -10), J(2.4, 12, True), T(-80, 60), S(160),
                                O("block", 0, [2, 1.5, 2], 50), S(120), T(100, 45), S(180),
                                T(-45, 120), S(220)],
                        opponents=3, skill=(0.8, 0.76, 0.72), trucks=(2, 3, 1), seed=38,
                        width=11.5)),
    ("Royal Bridges", dict(pieces=[S(180), LOOP(-270, 55), T(-60, 60), S(140), T(-90, 30), S(120),
                                   J(2.4, 12, True), T(100, 32), S(160, 6), T(-80, 35),
                                   S(200, -6), J(1.6), T(60, 90), S(240), T(-40, 140),
                                   S(260)],
                           opponents=3, skill=(0.83, 0.78, 0.75), trucks=(3, 2, 2), seed=39,
                           width=11.5)),
    ("Crown of Stone", dict(pieces=[S(160), T(90, 45), S(140, 8), T(-170, 30, 6), S(140, 6),
                                    T(170, 30), S(140, -8), O("block", 3, [2, 2, 2], 40),
                                    T(-90, 50), S(200), J(2.8, 13, True), T(-60, 42),
                                    S(200), LOOP(-270, 50), T(90, 55), O("barrel", -3, [1.4, 1.4, 1.4], 50),
                                    S(220), T(-60, 90), S(200), T(-45, 80), T(45, 80),
                                    S(260)],
                            opponents=3, skill=(0.87, 0.82, 0.78), trucks=(5, 3, 3), seed=40,
                            width=11)),
]

# Stadium: wide banked bowls, big jumps in front of the stands.
STADIUM = [
    ("Warm-up Lap", dict(pieces=[S(100), T(50, 24), T(-50, 24), S(60), T(180, 36, 0, 6),
                                 S(180), T(-90, 30, 0, -4), S(120), T(-50, 24), T(50, 24),
                                 S(140)], opponents=1, skill=(0.66,), seed=51, width=16)),
    ("Jump Alley", dict(pieces=[S(100), J(1.8), S(30), J(2.2, 12, True), T(180, 26, 0, 4), S(100), J(2.0), T(-90, 22, 0, -2), S(80), T(75, 22), T(-75, 22), S(200)],
                        opponents=1, skill=(0.72,), trucks=(3,), seed=52, width=16,
                        jump_speed=22.0)),
    ("Banked Bowl", dict(pieces=[S(160), T(180, 50, 0, 22), S(200), T(-180, 50, 0, -22),
                                 S(160), J(2.4, 12, True), T(90, 60, 0, 14), S(200),
                                 T(-60, 90), S(200)],
                         opponents=4, skill=(0.76, 0.72, 0.7, 0.68), trucks=(2, 2, 1, 1), seed=53,
                         width=15)),
    ("Crossover", dict(pieces=[S(120), LOOP(-270, 50, -16), T(120, 55, 0, 14),
                               T(-120, 55, 0, -14), S(100),
                                  J(2.6, 12, True), T(-90, 60), O("cone", 2, [1, 1, 1], 20),
                                  O("cone", -2, [1, 1, 1], 60), S(200), T(120, 55, 0, 14),
                                  S(220)],
                          opponents=5, skill=(0.8, 0.77, 0.75, 0.73, 0.72), trucks=(2, 2, 1, 1, 1),
                          seed=54, width=14)),
    ("Grand Final", dict(pieces=[S(200), T(180, 55, 0, 20), S(260), J(2.8, 13, True),
                                 T(-180, 55, 0, -20), S(200), J(2.0), S(60),
                                 T(90, 60, 0, 12), O("cone", 0, [1, 1, 1], 30), S(180),
                                 LOOP(-270, 55, -14), T(-90, 60, 0, -12), S(240), J(2.6, 12, True),
                                 T(-90, 70), S(320)],
                         opponents=5, skill=(0.86, 0.83, 0.8, 0.79, 0.78), trucks=(4, 4, 3, 3, 3),
                         seed=55, width=14)),
]

# City: right-angle junctions between blocks, S-bends, overpasses.
CITY = [
    ("Main Street", dict(pieces=[S(160), T(90, 30), S(160), T(-90, 30), S(200)],
                         opponents=1, skill=(0.64,), seed=71, width=13)),
    ("Downtown Dash", dict(pieces=[S(100), T(90, 25), S(90), T(-90, 25), S(90), T(90, 25),
                                   S(90), T(-90, 25), S(120), O("block", 3, [2, 1, 2], 30),
                                   S(80), T(-45, 70), T(45, 70), S(200)],
                           opponents=1, skill=(0.7,), trucks=(2,), seed=72, width=12.5)),
    ("Overpass", dict(pieces=[S(140), LOOP(-270, 40),
                              T(90, 35), S(120), J(1.8), T(-90, 30), S(160), T(90, 30),
                              S(200)],
                      opponents=2, skill=(0.76, 0.7), trucks=(4, 3), seed=73, width=12)),
    ("Rush Hour", dict(pieces=[S(100), O("block", 3, [2.2, 1.2, 4], 30),
                               O("block", -3, [2.2, 1.2, 4], 90), S(120), T(90, 28), S(120),
                               T(-45, 60), T(45, 60), S(100), O("barrel", 0, [1.4, 1.4, 1.4], 40),
                               S(100), T(-90, 28), S(80), J(2.2, 12, True), T(90, 30), S(160),
                               T(-90, 30), S(140), T(60, 50), S(220)],
                       opponents=4, skill=(0.8, 0.77, 0.74, 0.72), trucks=(2, 2, 1, 2), seed=74,
                       width=12)),
    ("Midnight Circuit", dict(pieces=[S(160), T(90, 28), S(140), T(-90, 28), S(140),
                                      J(2.6, 12, True), T(90, 30), S(120), T(-90, 30), S(120),
                                      LOOP(-270, 42), T(-90, 35), S(40),
                                      O("block", -3, [2.2, 1.2, 4], 60), S(120), T(-45, 70),
                                      T(45, 70), S(160), T(90, 30), S(140), T(-90, 30),
                                      S(160), T(90, 30), S(120), T(-90, 30), S(260)],
                              opponents=3, skill=(0.87, 0.82, 0.78), trucks=(5, 3, 3),
                              seed=75, width=11.5)),
]


def make_arena():
    """The stunt arena: a fenced field inside a banked ring. Ten start points on a circle face
    outwards, each with its own run-up to a piece: quarter pipes, a half pipe, gap jumps, a
    table, lines of kickers and big ramps, with obstacles to weave through on the way."""
    ring = []
    radius_x, radius_z = 150.0, 120.0
    n = 160
    for i in range(n):
        a = 2 * math.pi * i / n
        ring.append([r1(math.sin(a) * radius_x), 0.0, r1(math.cos(a) * radius_z), 16.0, 12.0])

    starts, ramps, stunts, obstacles, coins = [], [], [], [], []

    def along(a, d, side=0.0):
        """The point `d` metres out along heading `a` (radians), `side` metres to its right."""
        return [r1(math.sin(a) * d + math.cos(a) * side), 0,
                r1(math.cos(a) * d - math.sin(a) * side)]

    def coin_line(a, d, height, count=3, step=4.0):
        for k in range(count):
            coins.append({"at": along(a, d + k * step), "height": height})

    def kicker(a, d, height=1.4, length=4.5, side=0.0):
        ramps.append({"at": along(a, d, side), "heading": r1(math.degrees(a) % 360),
                      "width": 6, "length": length, "height": height, "bigJump": False})

    def ramp(a, d, height, side=0.0):
        ramps.append({"at": along(a, d, side), "heading": r1(math.degrees(a) % 360),
                      "width": 9, "length": 12 + height, "height": height,
                      "bigJump": height >= 3})

    def stunt(kind, a, d, **size):
        stunts.append(dict({"kind": kind, "at": along(a, d),
                            "heading": r1(math.degrees(a) % 360)}, **size))

    def obstacle(kind, a, d, side, size):
        obstacles.append({"kind": kind, "at": along(a, d, side), "size": size})

    for i in range(10):
        a = 2 * math.pi * i / 10 + 0.3
        starts.append({"at": along(a, 40), "heading": r1(math.degrees(a) % 360)})
        # A pair of cones beside every start point marks its lane.
        for side in (-5, 5):
            obstacle("cone", a, 42, side, [0.8, 1, 0.8])
        if i == 0:    # quarter pipe straight ahead
            stunt("quarterPipe", a, 82, width=16, height=6)
        elif i == 1:  # a gap jump
            stunt("gapJump", a, 55, width=10, height=3, length=7, gap=12)
            coin_line(a, 55 + 12 + 7 + 2, 7.0)
        elif i == 2:  # a line of three kickers
            for k in range(3):
                kicker(a, 58 + k * 16)
            coin_line(a, 62, 3.5, count=2, step=16)
        elif i == 3:  # the half pipe, entered along its trough
            stunt("halfPipe", a, 75, width=40, height=6, length=14)
            kicker(a, 64, 1.3, 4.5)  # a hop down the middle; the walls are for carving
            coin_line(a, 62, 1.5, count=4, step=7)
        elif i == 4:  # barrels to weave through, then a big ramp
            for k in range(4):
                obstacle("barrel", a, 54 + k * 7, 2.5 * (-1) ** k, [1.4, 1.4, 1.4])
            ramp(a, 85, 3.0)
            coin_line(a, 85 + 15 + 6, 5.5)
        elif i == 5:  # a table to launch off or roll over
            stunt("table", a, 58, width=12, height=2.8, length=9)
        elif i == 6:  # quarter pipe behind a kicker
            kicker(a, 56, 1.2, 4.0)
            stunt("quarterPipe", a, 86, width=14, height=5)
        elif i == 7:  # the long gap
            stunt("gapJump", a, 52, width=10, height=4, length=6, gap=16)
            coin_line(a, 52 + 16 + 6 + 4, 8.5)
        elif i == 8:  # blocks across the way, a gap to thread, then the biggest ramp
            for side in (-7, 7):
                obstacle("block", a, 56, side, [6, 1.2, 3])
            ramp(a, 72, 4.0)
            coin_line(a, 72 + 16 + 8, 7.5)
        else:         # a kicker, rocks to dodge, and a small one off to the side
            kicker(a, 58, 1.6, 5.0)
            for k in range(3):
                obstacle("rock", a, 75 + k * 9, 3 * (-1) ** k, [2.0, 1.4, 2.0])
            kicker(a, 70, 1.0, 4.0, side=9)
    # The middle: a ring of cones to spin round.
    for i in range(12):
        a = 2 * math.pi * i / 12
        obstacles.append({"kind": "cone", "at": [r1(math.sin(a) * 22), 0, r1(math.cos(a) * 22)],
                          "size": [0.8, 1, 0.8]})
    return {
        "version": 1,
        "name": "Stunt Arena",
        "closed": True,
        "arena": {"size": 380},
        "track": ring,
        "startPoints": starts,
        "ramps": ramps,
        "stunts": stunts,
        "obstacles": obstacles,
        "coins": coins,
        "scenery": {"density": 0.6, "seed": 91},
    }


THEMES = {
    "mountain": {
        "version": 1, "name": "mountain",
        "colors": {"road": [0.33, 0.32, 0.31], "roadLine": [0.95, 0.9, 0.6],
                   "kerbA": [0.8, 0.15, 0.1], "kerbB": [0.95, 0.95, 0.95],
                   "barrier": [0.55, 0.5, 0.45], "ground": [0.36, 0.5, 0.3],
                   "ramp": [0.6, 0.42, 0.25], "obstacle": [0.5, 0.48, 0.45],
                   "coin": [1.0, 0.82, 0.1], "propPrimary": [0.5, 0.48, 0.46],
                   "propSecondary": [0.16, 0.38, 0.2]},
        "sky": [0.55, 0.74, 0.95],
        "fog": {"color": [0.78, 0.85, 0.92], "start": 150, "end": 1100},
        "sun": {"color": [1.0, 0.96, 0.88], "intensity": 1.05, "pitch": 48, "heading": 35},
        "ambient": [0.36, 0.4, 0.48],
        "props": [{"kind": "pine", "spacing": 14, "minDistance": 4, "maxDistance": 45},
                  {"kind": "rock", "spacing": 45, "minDistance": 3, "maxDistance": 30}],
    },
    "castle": {
        "version": 1, "name": "castle",
        "colors": {"road": [0.45, 0.42, 0.38], "roadLine": [0.9, 0.88, 0.8],
                   "kerbA": [0.25, 0.3, 0.6], "kerbB": [0.9, 0.85, 0.3],
                   "barrier": [0.62, 0.58, 0.5], "ground": [0.42, 0.52, 0.28],
                   "ramp": [0.5, 0.35, 0.2], "obstacle": [0.55, 0.4, 0.25],
                   "coin": [1.0, 0.85, 0.2], "propPrimary": [0.66, 0.62, 0.55],
                   "propSecondary": [0.55, 0.18, 0.15]},
        "sky": [0.62, 0.7, 0.82],
        "fog": {"color": [0.72, 0.74, 0.78], "start": 110, "end": 850},
        "sun": {"color": [1.0, 0.92, 0.8], "intensity": 0.95, "pitch": 38, "heading": 220},
        "ambient": [0.4, 0.38, 0.42],
        "props": [{"kind": "wall", "spacing": 22, "minDistance": 5, "maxDistance": 12},
                  {"kind": "tower", "spacing": 90, "minDistance": 10, "maxDistance": 30},
                  {"kind": "pine", "spacing": 40, "minDistance": 16, "maxDistance": 50}],
    },
    "stadium": {
        "version": 1, "name": "stadium",
        "colors": {"road": [0.52, 0.4, 0.28], "roadLine": [1.0, 1.0, 1.0],
                   "kerbA": [0.1, 0.4, 0.9], "kerbB": [1.0, 1.0, 1.0],
                   "barrier": [0.85, 0.85, 0.88], "ground": [0.2, 0.55, 0.22],
                   "ramp": [0.9, 0.6, 0.1], "obstacle": [1.0, 0.45, 0.05],
                   "coin": [1.0, 0.84, 0.0], "propPrimary": [0.2, 0.3, 0.7],
                   "propSecondary": [0.85, 0.85, 0.9]},
        "sky": [0.12, 0.14, 0.28],
        "fog": {"color": [0.16, 0.18, 0.3], "start": 200, "end": 1200},
        "sun": {"color": [0.95, 0.95, 1.0], "intensity": 1.2, "pitch": 70, "heading": 0},
        "ambient": [0.3, 0.3, 0.4],
        "props": [{"kind": "stand", "spacing": 40, "minDistance": 8, "maxDistance": 10},
                  {"kind": "floodlight", "spacing": 70, "minDistance": 5, "maxDistance": 7}],
    },
    "city": {
        "version": 1, "name": "city",
        "colors": {"road": [0.22, 0.22, 0.24], "roadLine": [1.0, 0.85, 0.2],
                   "kerbA": [0.7, 0.7, 0.7], "kerbB": [0.45, 0.45, 0.45],
                   "barrier": [0.75, 0.75, 0.7], "ground": [0.4, 0.4, 0.42],
                   "ramp": [0.85, 0.75, 0.1], "obstacle": [0.9, 0.35, 0.1],
                   "coin": [1.0, 0.82, 0.1], "propPrimary": [0.55, 0.52, 0.5],
                   "propSecondary": [0.25, 0.35, 0.5]},
        "sky": [0.95, 0.62, 0.45],
        "fog": {"color": [0.9, 0.7, 0.6], "start": 90, "end": 700},
        "sun": {"color": [1.0, 0.78, 0.6], "intensity": 0.9, "pitch": 18, "heading": 260},
        "ambient": [0.42, 0.36, 0.4],
        "props": [{"kind": "block", "spacing": 24, "minDistance": 10, "maxDistance": 16},
                  {"kind": "lamp", "spacing": 25, "minDistance": 1.5, "maxDistance": 2}],
    },
    "stunt": {
        "version": 1, "name": "stunt",
        "colors": {"road": [0.3, 0.3, 0.33], "roadLine": [1.0, 1.0, 1.0],
                   "kerbA": [0.95, 0.5, 0.05], "kerbB": [0.1, 0.1, 0.1],
                   "barrier": [0.9, 0.3, 0.1], "ground": [0.6, 0.5, 0.36],
                   "ramp": [0.95, 0.7, 0.1], "obstacle": [0.9, 0.2, 0.15],
                   "coin": [1.0, 0.85, 0.1], "propPrimary": [0.3, 0.3, 0.5],
                   "propSecondary": [0.9, 0.9, 0.9]},
        "sky": [0.45, 0.7, 0.98],
        "fog": {"color": [0.75, 0.82, 0.95], "start": 200, "end": 1200},
        "sun": {"color": [1.0, 0.97, 0.9], "intensity": 1.1, "pitch": 55, "heading": 120},
        "ambient": [0.4, 0.4, 0.45],
        "props": [{"kind": "floodlight", "spacing": 60, "minDistance": 14, "maxDistance": 20}],
    },
}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")


def main():
    check_only = "--check" in sys.argv
    ok = True
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "opponent_pace.json")) as f:
        paces = json.load(f)
    # The medals' par times per level, from the built-in driver (scripts/make_par_times.py).
    par_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "par_times.json")
    pars = {}
    if os.path.exists(par_path):
        with open(par_path) as f:
            pars = json.load(f)
    for theme, levels in (("mountain", MOUNTAIN), ("castle", CASTLE), ("stadium", STADIUM),
                          ("city", CITY)):
        for index, (name, shape) in enumerate(levels):
            level, length, fine = make_level(name, pace=paces[theme][index], **shape)
            if index < len(pars.get(theme, [])):
                level["par"] = pars[theme][index]
            ok = ok and fine
            print(f"{theme}/{index}: {name:24s} {length:6.0f} m  {len(level['opponents'])} "
                  f"opponents  {len(level['ramps'])} ramps  {len(level['coins'])} coins")
            if not check_only:
                write(os.path.join(ROOT, theme, f"{index}.json"), level)
        if not check_only:
            write(os.path.join(ROOT, theme, "theme.json"), THEMES[theme])
    if not check_only:
        write(os.path.join(ROOT, "stunt", "arena.json"), make_arena())
        write(os.path.join(ROOT, "stunt", "theme.json"), THEMES["stunt"])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

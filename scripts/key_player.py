#!/usr/bin/env python3
"""Plays one race in the game's window with the keyboard only, as a player at the keys would:
it watches the race through the game's own readout (--inspect-at, twenty times a second),
acts on what it saw a reaction time before, and presses only the driving keys a player has
(the arrows, left Shift for nitro, R to be put back on the road) through xdotool.

    xvfb-run -a -s '-screen 0 1280x720x24' scripts/key_player.py --theme 1 --level 5 \
        --truck 3 [--reaction 0.25] [--dare 0.8] [--no-nitro] [--shots DIR] [--game build/rigrally]

Level numbers are the level selection's (1 to 10). What it knows of the road is what a player
sees on the screen: the level file's road (its centre line and width) and the lane a truck
keeps on it (the player's driving line: the road's centre shifted to the start lane, stepping
round obstacles). It steers for a point ahead on that lane and keeps to a speed each bend
allows with `dare` of the truck's grip, braking for it in time. Steering is digital: a key is
held or not, in taps as long as the steering wants.

It prints a line a second (time, speed, keys, place) and at the end the result as the results
panel shows it; exit status 0 for a win, 1 for a loss.
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
THEMES = ("mountain", "castle", "stadium", "city")
# Each truck's grip (m/s^2) on the flat, as the handling bench measures it.
GRIP = (12.6, 13.1, 14.0, 14.9, 15.7, 16.6)
KEYS = {"up": "Up", "down": "Down", "left": "Left", "right": "Right", "nitro": "Shift_L",
        "reset": "r"}
READOUT_EVERY = 0.05  # seconds


def wrap(a):
    while a > math.pi:
        a -= 2 * math.pi
    while a < -math.pi:
        a += 2 * math.pi
    return a


class Road:
    """The lane to keep, with its stations, headings and bends."""

    def __init__(self, level):
        self.points = [(p[0], p[1], p[2]) for p in level["playerLine"]]
        self.s = [0.0]
        for a, b in zip(self.points, self.points[1:]):
            self.s.append(self.s[-1] + math.dist((a[0], a[2]), (b[0], b[2])))
        n = len(self.points)
        self.heading = []
        for i in range(n):
            a, b = self.points[max(i - 1, 0)], self.points[min(i + 1, n - 1)]
            self.heading.append(math.atan2(b[0] - a[0], b[2] - a[2]))
        self.curvature = []
        for i in range(n):
            j, k = max(i - 2, 0), min(i + 2, n - 1)
            ds = max(self.s[k] - self.s[j], 1e-3)
            self.curvature.append(abs(wrap(self.heading[k] - self.heading[j])) / ds)
        self.finish = level["finish"]["station"]
        self.index = 0

    def locate(self, x, y, z):
        """Index of the lane's point nearest the truck, searched near the last one (the road
        crosses itself over bridges)."""
        best, best_d = self.index, 1e9
        for i in range(max(self.index - 8, 0), min(self.index + 40, len(self.points))):
            p = self.points[i]
            d = (p[0] - x) ** 2 + (p[2] - z) ** 2 + 4 * (p[1] - y) ** 2
            if d < best_d:
                best, best_d = i, d
        self.index = best
        return best

    def station_of(self, x, y, z):
        """Station of the lane's point nearest a place, over the whole lane."""
        i = min(range(len(self.points)), key=lambda i: (self.points[i][0] - x) ** 2 + (
            self.points[i][2] - z) ** 2 + 4 * (self.points[i][1] - y) ** 2)
        return self.s[i]

    def ahead(self, i, metres):
        target = self.s[i] + metres
        j = i
        while j + 1 < len(self.points) and self.s[j + 1] < target:
            j += 1
        if j + 1 >= len(self.points):
            return self.points[-1]
        a, b = self.points[j], self.points[j + 1]
        t = (target - self.s[j]) / max(self.s[j + 1] - self.s[j], 1e-3)
        return tuple(a[c] + (b[c] - a[c]) * t for c in range(3))


class Keys:
    """The keys held down, pressed and let go through xdotool."""

    def __init__(self, window):
        self.window = window
        self.down = set()

    def set(self, wanted):
        for k in self.down - wanted:
            subprocess.run(["xdotool", "keyup", KEYS[k]], check=False)
        for k in wanted - self.down:
            subprocess.run(["xdotool", "keydown", KEYS[k]], check=False)
        self.down = set(wanted)

    def tap(self, key):
        subprocess.run(["xdotool", "key", KEYS[key]], check=False)


class Driver:
    """Decides the keys from one (late) look at the race."""

    def __init__(self, road, truck, dare, nitro=True):
        self.road = road
        self.nitro = nitro
        self.lateral = dare * GRIP[truck]
        self.braking = 6.5
        self.sigma = 0.0  # the steering taps' running error
        self.steer_key = 0
        self.still_since = None
        self.last_heading = None

    def allowed_speed(self, i, speed, reaction):
        road = self.road
        allowed = 99.0
        j = i
        reach = speed * speed / (2 * self.braking) + speed * reaction + 30
        while j < len(road.points) and road.s[j] - road.s[i] < reach:
            k = max(road.curvature[j], 1e-4)
            corner = math.sqrt(self.lateral / k)
            gap = max(road.s[j] - road.s[i] - speed * reaction, 0)
            allowed = min(allowed, math.sqrt(corner * corner + 2 * self.braking * gap))
            j += 1
        return allowed

    def decide(self, truck, dt, reaction, now):
        x, y, z = truck["position"]
        speed = truck["speed"]
        heading = math.radians(truck["heading"])
        # Where the truck will be by the time the keys act: a player knows the truck moves on
        # (and keeps turning) while they react.
        turn = 0.0 if self.last_heading is None else wrap(heading - self.last_heading) / max(dt, 1e-3)
        self.last_heading = heading
        heading += turn * reaction / 2
        x += math.sin(heading) * speed * reaction
        z += math.cos(heading) * speed * reaction
        heading += turn * reaction / 2
        i = self.road.locate(x, y, z)
        keys = set()
        # Speed for what is coming.
        allowed = self.allowed_speed(i, speed, 0.1)  # the look ahead already counts the reaction
        if speed > allowed + 1.0:
            keys.add("down")
        elif speed < allowed - 0.5:
            keys.add("up")
            if self.nitro and allowed > speed + 12 and speed > 12:
                keys.add("nitro")
        # Steering for a point ahead on the lane.
        look = max(10.0, 0.9 * speed)
        tx, _, tz = self.road.ahead(i, look)
        alpha = wrap(math.atan2(tx - x, tz - z) - heading)
        curvature = 2 * math.sin(alpha) / look
        grip = self.lateral / 0.8 * 0.9  # what the steering at full lock asks of the tyres
        want = max(-1.0, min(1.0, curvature * max(speed, 7.0) ** 2 / grip))
        self.sigma += (want - self.steer_key) * dt
        if self.sigma > 0.03:
            self.steer_key = 1
        elif self.sigma < -0.03:
            self.steer_key = -1
        elif abs(want) < 0.05:
            self.steer_key = 0
        self.sigma = max(-0.1, min(0.1, self.sigma))
        if self.steer_key > 0:
            keys.add("right")
        elif self.steer_key < 0:
            keys.add("left")
        # Stuck against something: a player would press R.
        if speed < 1.0:
            self.still_since = self.still_since or now
            if now - self.still_since > 3.0:
                self.still_since = None
                return keys, True
        else:
            self.still_since = None
        return keys, False


def read_out(line):
    """The player's truck and the race's state from one readout line."""
    d = json.loads(line)
    out = {"t": d["t"], "truck": None, "won": False, "lost": False, "texts": {}, "rivals": []}
    for o in d["objects"]:
        if o.get("tag") == "Player" and "position" in o:
            out["truck"] = o
        elif o.get("tag") == "AITruck" and o.get("active"):
            out["rivals"].append(o)
        path = o["path"]
        if not o.get("active"):
            continue
        if path.endswith("/CompletePanel"):
            out["won"] = True
        elif path.endswith("/FailPanel"):
            out["lost"] = True
        if "text" in o:
            out["texts"][path.rsplit("/", 1)[-1]] = o["text"]
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--theme", type=int, required=True)
    ap.add_argument("--level", type=int, required=True, help="1 to 10, as the menu shows it")
    ap.add_argument("--truck", type=int, default=0)
    ap.add_argument("--reaction", type=float, default=0.25)
    ap.add_argument("--dare", type=float, default=0.8)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--shots", default="")
    ap.add_argument("--game", default=os.path.join(HERE, "..", "build", "rigrally"))
    ap.add_argument("--seconds", type=float, default=220)
    ap.add_argument("--no-nitro", action="store_true", help="never press the nitro key")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("key_player: no display (run it under xvfb-run)")
    with open(os.path.join(HERE, "..", "assets", "levels", THEMES[args.theme],
                           f"{args.level - 1}.json")) as f:
        road = Road(json.load(f))
    data = tempfile.mkdtemp(prefix="key_player.")
    for key, value in (("CurTheme", args.theme), ("CurLevel", args.level - 1),
                       ("STruck", args.truck)):
        subprocess.run([args.game, "prefs", "set", key, "int", str(value), "--data-dir", data],
                       check=True, stdout=subprocess.DEVNULL)
    cmd = [args.game, "--data-dir", data, "--seed", str(args.seed), "--window", "1280x720",
           "--scene", str(2 + args.theme), "--seconds", str(args.seconds)]
    t = 3.0
    while t < args.seconds:
        cmd += ["--inspect-at", f"{t:.2f}"]
        t += READOUT_EVERY
    shots = []
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        for at in range(10, int(args.seconds), 10):
            shot = os.path.join(args.shots, f"at{at:03d}.png")
            shots.append(shot)
            cmd += ["--screenshot", shot, "--at", str(at)]
    game = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            bufsize=1)
    window = None
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--pid", str(game.pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            window = found[-1]
            break
        time.sleep(0.1)
    if window is None:
        game.kill()
        sys.exit("key_player: the game's window did not show")
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    keys = Keys(window)
    driver = Driver(road, args.truck, args.dare, nitro=not args.no_nitro)

    looks = []  # (game time, readout) in order
    lock = threading.Condition()
    done = [False]

    def reader():
        for line in game.stdout:
            if line.startswith("{"):
                with lock:
                    looks.append(read_out(line))
                    lock.notify()
        with lock:
            done[0] = True
            lock.notify()

    threading.Thread(target=reader, daemon=True).start()
    result, last_print, last_t, started, racing = None, -1.0, None, None, None
    while True:
        with lock:
            while not looks and not done[0]:
                lock.wait()
            if done[0] and not looks:
                break
            latest = looks[-1]
            # What the player acts on now: the newest look a reaction time old.
            seen = None
            while looks and looks[0]["t"] <= latest["t"] - args.reaction:
                seen = looks.pop(0)
        if latest["won"] or latest["lost"]:
            result = latest
            break
        if latest["truck"] is not None and latest["truck"].get("control"):
            racing = latest
        if seen is None or seen["truck"] is None:
            continue
        truck = seen["truck"]
        if not truck.get("control"):
            keys.set(set())
            continue
        started = started if started is not None else seen["t"]
        dt = READOUT_EVERY if last_t is None else max(seen["t"] - last_t, 0.0)
        last_t = seen["t"]
        wanted, reset = driver.decide(truck, dt, args.reaction, seen["t"])
        keys.set(wanted)
        if reset:
            keys.tap("reset")
        if seen["t"] - last_print >= 1.0:
            last_print = seen["t"]
            print(f"t={seen['t'] - started:6.1f} station {road.s[road.index]:7.1f} "
                  f"speed {truck['speed'] * 3.6:5.1f} km/h scrape {truck.get('scrape', 0):.2f} "
                  f"keys {' '.join(sorted(wanted)) or '-':22s} "
                  f"place {latest['texts'].get('PositionText', '?')}", flush=True)
    keys.set(set())
    if result is not None:
        if args.shots:
            time.sleep(1.5)
        with lock:
            final = looks[-1] if looks else result
        shown = [t for t in final["texts"].values() if " OF " in t or "TIME" in t]
        print(f"result: {'WON' if result['won'] else 'LOST'}: {'; '.join(shown)}")
        if racing is not None:
            # How far the others were from the line as the race ended, in seconds at their speed.
            me = road.station_of(*racing["truck"]["position"])
            for rival in racing["rivals"]:
                them = road.station_of(*rival["position"])
                print(f"  {rival['path'].rsplit('/', 1)[-1]}: {me - them:+.0f} m behind the "
                      f"player, about {(me - them) / max(rival['speed'], 5.0):+.1f} s")
    game.terminate()
    try:
        game.wait(timeout=10)
    except subprocess.TimeoutExpired:
        game.kill()
    shutil.rmtree(data, ignore_errors=True)
    return 0 if result is not None and result["won"] else 1


if __name__ == "__main__":
    sys.exit(main())

// The browser build in a real browser: Debian's chromium, headless, driven by puppeteer-core
// against `scripts/web --serve`. Everything a player does here goes through the page as a
// finger or a keyboard would (touch events at the places the game shows its buttons).
//
//   node tests/web/browser_test.mjs [--shots DIR]
//
// Checks, on a fresh browser profile:
//   1. the page loads and the boot bar reaches the menu (load to first frame is printed);
//   2. a nickname typed on the profile panel with the on-screen keyboard, the steering wheel chosen in the settings, level 1
//      reached by touch; the on-screen throttle held with one finger and the wheel turned with a
//      second one: the race clock runs and the truck moves; the settings' full-screen row enters
//      and leaves the browser's full screen; back to the menu, every scene's
//      preparation done in slices between frames (the frame and slice figures are printed);
//   3. after a reload the nickname and the wallet are still there;
//   4. a page whose browser refuses its store still reaches the menu, after one line.
// Screenshots of the menu and the race go to DIR (default build-web/browser-test).
// Exit status 0 when all pass, 1 with one line per failure otherwise.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const argv = process.argv.slice(2);
const shotsDir = argv[0] === "--shots" ? path.resolve(argv[1]) : path.join(root, "build-web/browser-test");
fs.mkdirSync(shotsDir, { recursive: true });

const failures = [];
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- The server -------------------------------------------------------------------------------
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(root, "scripts/web"), ["--serve"], {
      env: { ...process.env, RR_WEB_PORT: "0", RR_WEB_QUIET: "1" },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let said = "";
    server.stderr.on("data", (chunk) => {
      said += chunk;
      const m = said.match(/at (http:\/\/127\.0\.0\.1:\d+\/rigrally\.html)/);
      if (m) resolve({ server, url: m[1] });
    });
    server.on("exit", (code) => reject(new Error(`the server stopped (${code}): ${said.trim()}`)));
  });
}

// --- The page ---------------------------------------------------------------------------------
async function openBrowser(profile) {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720",
    "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // root has no sandbox
  return puppeteer.launch({
    executablePath: process.env.RR_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
    userDataDir: profile,
    defaultViewport: { width: 1280, height: 720, hasTouch: true, isMobile: false },
  });
}

async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.firstFrameAt > 0,
    { timeout: 30000, polling: 50 });
  return { firstFrameMs: await page.evaluate(() => Module.firstFrameAt), wallMs: Date.now() - started };
}

const ask = (page, question, arg = "") => page.evaluate((q, a) =>
  Module.ccall("rr_page_ask", "string", ["string", "string"], [q, a]), question, arg);
const inspect = async (page) => JSON.parse(await ask(page, "inspect"));
async function where(page, name) {
  const box = await ask(page, "where", name);
  if (!box) return null;
  const [x, y, w, h] = box.split(" ").map(Number);
  return { x: x + w / 2, y: y + h / 2, w, h };
}
async function waitFor(what, probe, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const got = await probe();
    if (got) return got;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const textOf = (scene, suffix) => {
  const o = scene.objects.find((o) => o.active && o.path.endsWith(suffix) && "text" in o);
  return o ? o.text : null;
};
const player = (scene) => scene.objects.find((o) => o.tag === "Player" && o.position);

// Fingers through the browser's own touch input: each a touch point of its own id.
class Fingers {
  constructor(session) { this.session = session; this.down = new Map(); }
  points() { return [...this.down].map(([id, p]) => ({ id, x: p.x, y: p.y })); }
  async put(id, at) {
    const type = this.down.has(id) ? "touchMove" : "touchStart";
    this.down.set(id, at);
    await this.session.send("Input.dispatchTouchEvent", { type, touchPoints: this.points() });
  }
  async lift(id) {
    // The points still down; the last one up ends the touch with none.
    this.down.delete(id);
    await this.session.send("Input.dispatchTouchEvent",
      { type: this.down.size ? "touchMove" : "touchEnd", touchPoints: this.points() });
  }
  async tap(at) {
    await this.put(99, at);
    await sleep(80);
    await this.lift(99);
    await sleep(150);
  }
}

// Closes whatever the menu puts up on the way (an ad card, the daily calendar, reward pop-ups).
async function closeNotices(page, fingers) {
  for (const name of ["AdCloseButton", "RewardPopupCloseButton", "CalendarCloseButton", "NotifyCloseButton"]) {
    const at = await where(page, name);
    if (at) await fingers.tap(at);
  }
}
async function tapButton(page, fingers, name) {
  const at = await waitFor(`the button ${name}`, async () => {
    await closeNotices(page, fingers);
    return where(page, name);
  });
  await fingers.tap(at);
  return at;
}

// --- The checks -------------------------------------------------------------------------------
async function firstVisit(browser, url) {
  const page = await browser.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push(`page error: ${e.message}`));
  const fingers = new Fingers(await page.createCDPSession());

  const load = await openGame(page, url);
  console.log(`load to first frame: ${load.firstFrameMs.toFixed(0)} ms (page clock)`);
  const menu = await waitFor("the menu", async () => {
    const s = await inspect(page);
    return s.scene === 1 && textOf(s, "ProfileTitle") ? s : null;
  }, 60000);
  check(menu.scene === 1, "the boot bar reaches the menu (a fresh profile opens on the profile panel)");
  await page.screenshot({ path: path.join(shotsDir, "profile.png") });

  // The nickname on a touch screen without a keyboard (the page's touch viewport): a tap on the
  // field raises the game's on-screen keyboard, whose keys are tapped, then DONE.
  await fingers.tap(await where(page, "NicknameIF"));
  const keyboard = await waitFor("the on-screen keyboard", async () => where(page, "KeyDone"), 5000)
    .catch(() => null);
  check(keyboard !== null, "a tap on the nickname field raises the on-screen keyboard");
  if (keyboard) {
    for (const key of ["KeyA", "KeyCase", "KeyN", "KeyN"]) await fingers.tap(await where(page, key));
    await page.screenshot({ path: path.join(shotsDir, "keyboard.png") });
    await fingers.tap(await where(page, "KeyDone"));
    await sleep(300);
    check(!(await where(page, "KeyDone")), "DONE closes the on-screen keyboard");
  }
  check(textOf(await inspect(page), "UserProfilePanel/NicknameIF") === "Ann", "the nickname is typed");
  await tapButton(page, fingers, "ConfirmProfileButton");
  await waitFor("the main menu", async () => where(page, "PlayButton"));
  await closeNotices(page, fingers);
  await sleep(500);
  await closeNotices(page, fingers);
  await page.screenshot({ path: path.join(shotsDir, "menu.png") });

  // A rewarded ad watched to its end fills the wallet, so the reload has a wallet to keep.
  await tapButton(page, fingers, "MenuWatchAdBtn");
  await waitFor("the end of the ad", async () => textOf(await inspect(page), "AdCountdown") === "Reward earned");
  await fingers.tap(await where(page, "AdCloseButton"));
  // The wallet counts up to its new figure.
  await waitFor("the reward in the wallet", async () =>
    textOf(await inspect(page), "Wallet/TotalCoinsText") === "100", 15000);
  check(true, "the watched ad pays 100 coins into the wallet");

  // The steering wheel, then level 1 of the first map.
  await tapButton(page, fingers, "SettingsButton");
  // The full-screen row asks the browser for the whole screen and gives it back; the row shows
  // what the page is (the first tap on a touch screen may have asked already).
  const fullLabel = async () => textOf(await inspect(page), "FullscreenButton/FullscreenButtonText");
  for (let turn = 0; turn < 2; ++turn) {
    const wasFull = await page.evaluate(() => !!document.fullscreenElement);
    await tapButton(page, fingers, "FullscreenButton");
    const want = `FULL SCREEN: ${wasFull ? "OFF" : "ON"}`;
    const label = await waitFor(`the page ${wasFull ? "out of" : "in"} full screen`, async () =>
      (await page.evaluate(() => !!document.fullscreenElement)) !== wasFull && (await fullLabel()) === want
        ? want : null, 10000).catch(() => fullLabel());
    check(label === want, `the settings' full-screen row ${wasFull ? "leaves" : "enters"} full screen (${label})`);
  }
  // The browser paces the frames itself: the settings have no vsync row there.
  {
    await waitFor("the settings without notices", async () => {
      await closeNotices(page, fingers);
      return where(page, "FullscreenButton");
    });
    const settings = await inspect(page);
    const shown = (name) => settings.objects.some((o) => o.path.endsWith(`/${name}`));
    check(shown("FullscreenButton") && !shown("VsyncButton"), "the settings show no vsync row in the browser");
  }
  await page.screenshot({ path: path.join(shotsDir, "settings.png") });
  await tapButton(page, fingers, "SteeringButton");
  await tapButton(page, fingers, "SettingsBackButton");
  await tapButton(page, fingers, "PlayButton");
  await tapButton(page, fingers, "Theme0Button");
  await tapButton(page, fingers, "Level1");
  const race = await waitFor("the race", async () => {
    await closeNotices(page, fingers);  // the loading screen may show an ad card
    const s = await inspect(page);
    return s.scene === 2 && (await where(page, "AccelerateButton")) && player(s) ? s : null;
  }, 60000);
  check(race.scene === 2, "level 1 is reached by touch");

  // Wait for the start (the truck gets control), then one finger on the throttle.
  await waitFor("the start of the race", async () => player(await inspect(page)).control === true, 30000);
  const before = await inspect(page);
  const gas = await where(page, "AccelerateButton");
  await fingers.put(1, gas);
  await sleep(2500);
  await page.screenshot({ path: path.join(shotsDir, "race-touch.png") });
  // A second finger on the right of the wheel, the first still on the throttle.
  const wheel = await where(page, "WheelImage");
  check(wheel !== null, "the steering wheel is shown");
  if (wheel) {
    await fingers.put(2, { x: wheel.x + wheel.w * 0.3, y: wheel.y });
    await sleep(700);
    await page.screenshot({ path: path.join(shotsDir, "race-wheel.png") });
  }
  const during = await inspect(page);
  await fingers.lift(2);
  await fingers.lift(1);

  const clock0 = textOf(before, "GamePlayPanel/TimerText");
  const clock1 = textOf(during, "GamePlayPanel/TimerText");
  check(clock0 !== null && clock1 !== null && clock0 !== clock1, `the race clock runs (${clock0} -> ${clock1})`);
  const p0 = player(before).position, p1 = player(during).position;
  const moved = Math.hypot(p1[0] - p0[0], p1[2] - p0[2]);
  check(moved > 5, `the truck moves on the held throttle (${moved.toFixed(1)} m)`);
  const steered = player(during).heading;
  check(Math.abs(steered - player(before).heading) > 0.02,
    `the wheel turns the truck (heading ${player(before).heading.toFixed(3)} -> ${steered.toFixed(3)})`);

  // A hidden page runs no frames: game time stands still, and goes on once it shows again.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  await sleep(300);
  const hidden0 = (await inspect(page)).gameTime;
  await sleep(1000);
  const hidden1 = (await inspect(page)).gameTime;
  await setHidden(false);
  await sleep(1000);
  const shown = (await inspect(page)).gameTime;
  check(hidden0 === hidden1 && shown > hidden1,
    `a hidden page pauses the game (game time ${hidden0} -> ${hidden1} hidden, ${shown} shown again)`);

  // Back to the menu: pause, then home. The loads on the way (boot -> menu, menu -> race,
  // race -> menu) prepared their scenes in slices between frames, none of it left for the
  // scene's build to do at once.
  await tapButton(page, fingers, "PauseButton");
  await tapButton(page, fingers, "HomeButton");
  await waitFor("the menu after the race", async () => {
    await closeNotices(page, fingers);
    const s = await inspect(page);
    return s.scene === 1 && (await where(page, "PlayButton")) ? s : null;
  }, 60000);
  const work = JSON.parse(await ask(page, "work"));
  console.log(`menu -> race -> menu: ${work.frames} frames, median ${work.medianFrameMs} ms, ` +
    `99th percentile ${work.p99FrameMs} ms, longest ${work.longestFrameMs} ms; ${work.slices} slices ` +
    `between frames, longest ${work.longestSliceMs} ms, ${work.slicesOverBudget} over ${work.sliceBudgetMs} ms`);
  check(work.slices > 0 && work.preparedByWaiting === 0,
    `scene preparations run in slices between frames, none left for a build (${work.slices} slices, ` +
    `${work.preparedByWaiting} finished by waiting)`);

  // Let the saved progress reach the browser's disk before the page goes.
  await page.evaluate(() => new Promise((done) => {
    const wait = () => (Module.rrSaves.syncing ? setTimeout(wait, 50) : done());
    wait();
  }));
  check(await page.evaluate(() => Module.rrSaves.persistent && Module.rrSaves.synced > 0),
    "saved progress is on the browser's disk");
  return { page, log, load };
}

async function reloadVisit(page, url) {
  await openGame(page, url);
  const menu = await waitFor("the main menu after the reload", async () => {
    const s = await inspect(page);
    return s.scene === 1 && (await where(page, "PlayButton")) ? s : null;
  }, 60000);
  const fingers = new Fingers(await page.createCDPSession());
  await closeNotices(page, fingers);
  check(!textOf(menu, "ProfileTitle"), "the profile panel does not come back after a reload");
  const nickname = textOf(await inspect(page), "ProfileButton/NicknameTextMenu");
  check(nickname === "Ann", `the nickname is still there after a reload (${nickname})`);
  // The wallet as the menu shows it: the same figure as before the reload.
  const wallet = textOf(await inspect(page), "Wallet/TotalCoinsText");
  check(wallet === "100", `the wallet is still there after a reload (${wallet})`);
}

// A browser that refuses its store (here: a page without IndexedDB, as some private windows
// are): the game plays on a store in memory after one line that says so.
async function refusedStore(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, "indexedDB", { get: () => undefined });
  });
  await openGame(page, url);
  const menu = await waitFor("the menu without a store", async () => {
    const s = await inspect(page);
    return s.scene === 1 && textOf(s, "ProfileTitle") ? s : null;
  }, 60000);
  const lines = log.filter((l) => l.startsWith("Saved progress: the browser refused its store"));
  check(menu.scene === 1 && lines.length === 1,
    `a refused store: the game plays on with one line (${lines.length} lines: ${lines[0] || ""})`);
  await context.close();
}

async function main() {
  const { server, url } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "rigrally-browser-"));
  let browser;
  try {
    browser = await openBrowser(profile);
    const first = await firstVisit(browser, url);
    await reloadVisit(first.page, url);
    await refusedStore(browser, url);
    const errors = first.log.filter((l) => /page error|Aborted|exception/i.test(l));
    check(errors.length === 0, `no errors on the page${errors.length ? ": " + errors.join(" | ") : ""}`);
  } catch (e) {
    check(false, e.message);
    const pages = browser ? await browser.pages() : [];
    if (pages.length) await pages[pages.length - 1].screenshot({ path: path.join(shotsDir, "failure.png") });
  } finally {
    if (browser) await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshots in ${shotsDir}`);
  if (failures.length) {
    console.log(`browser tests: ${failures.length} failed`);
    process.exit(1);
  }
  console.log("browser tests: all passed");
}

await main();

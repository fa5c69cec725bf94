// The browser's frames through a menu -> race -> menu -> race journey: the boot bar, the menu,
// the first level raced by the built-in driver, back to the menu, and into the next race, with
// every scene load on the way (`--autoplay=2 --seconds 80`). Each frame is measured with its
// drawing (`--frame-times`, see web_window.h) and the slices of work after it; the game prints
// the median, 99th percentile and longest frame, and how many slices ran and the longest.
//
//   node tests/web/journey_frame_bench.mjs [RUNS]     (needs build-web/)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const runs = Number(process.argv[2] || 3);
const journey = ["--autoplay=2", "--seed", "1", "--ads", "off", "--seconds", "80", "--frame-times"];

function figures(lines) {
  const f = lines.map((l) => l.match(/(\d+) frames, median ([\d.]+) ms, 99th percentile ([\d.]+) ms, longest ([\d.]+) ms/)).find(Boolean);
  const s = lines.map((l) => l.match(/slices between frames: (\d+), longest ([\d.]+) ms, (\d+) over ([\d.]+) ms; scene preparations finished by waiting: (\d+)/)).find(Boolean);
  if (!f) return null;
  const races = lines.filter((l) => /took control in scene/.test(l)).length;
  const frames = { frames: +f[1], median: +f[2], p99: +f[3], longest: +f[4], races };
  // A build from before the slice figures prints none.
  return s ? { ...frames, slices: +s[1], longestSlice: +s[2], slicesOverBudget: +s[3], finishedByWaiting: +s[5] } : frames;
}

async function run(url) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "rigrally-journey-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.RR_CHROMIUM || "/usr/bin/chromium",
    headless: true, args, userDataDir: profile, defaultViewport: { width: 1280, height: 720 } });
  const page = await browser.newPage();
  const lines = [];
  const ended = new Promise((done) => page.on("console", (m) => {
    lines.push(m.text());
    if (m.text().includes("the run has ended")) done();
  }));
  await page.goto(`${url}?args=${encodeURIComponent(journey.join(" "))}`);
  await Promise.race([ended, new Promise((r) => setTimeout(r, 240000))]);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  return figures(lines);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = spawn(path.join(root, "scripts/web"), ["--serve"],
  { env: { ...process.env, RR_WEB_PORT: "0", RR_WEB_QUIET: "1" }, stdio: ["ignore", "ignore", "pipe"] });
const url = await new Promise((resolve) => {
  let said = "";
  server.stderr.on("data", (c) => {
    said += c;
    const m = said.match(/at (http:\/\/127\.0\.0\.1:\d+\/rigrally\.html)/);
    if (m) resolve(m[1]);
  });
});
const all = [];
try {
  for (let i = 0; i < runs; ++i) {
    const f = await run(url);
    console.log(`run ${i + 1}: ${JSON.stringify(f)}`);
    if (f) all.push(f);
  }
} finally {
  server.kill();
}
if (all.length) {
  const m = (k) => median(all.map((f) => f[k]));
  console.log(`median of ${all.length}: frame median ${m("median")} ms, 99th percentile ${m("p99")} ms, ` +
    `longest ${m("longest")} ms; longest slice ${m("longestSlice")} ms, ${m("slicesOverBudget")} slices over budget`);
}

// The race frame in the browser against the same race in the desktop game: the first level,
// the throttle held from the start to the end, 20 s, the frame's own work (`--frame-times`:
// median, 99th percentile and longest frame) read from each. Both draw in software here (the
// browser through SwiftShader, the desktop window under Xvfb through Mesa's llvmpipe).
// The browser waits for each measured frame's drawing (web_window.h), as the desktop's swap does.
// Also the page's load to its first frame and the bytes it transferred (gzip).
//
//   node tests/web/race_frame_bench.mjs [RUNS]     (needs build/ and build-web/, xvfb-run)
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const runs = Number(process.argv[2] || 3);
const race = ["--scene", "2", "--seed", "1", "--hold", "up@7.6-20", "--seconds", "20", "--frame-times"];
const parse = (line) => {
  const m = line.match(/(\d+) frames, median ([\d.]+) ms, 99th percentile ([\d.]+) ms, longest ([\d.]+) ms/);
  return m ? { frames: +m[1], median: +m[2], p99: +m[3], longest: +m[4] } : null;
};

function nativeRun() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "rigrally-bench-"));
  const out = spawnSync("xvfb-run", ["-a", "-s", "-screen 0 1280x720x24", path.join(root, "build/rigrally"),
    "--data-dir", data, "--window", "1280x720", ...race], { encoding: "utf8" });
  fs.rmSync(data, { recursive: true, force: true });
  return parse(out.stderr.split("\n").find((l) => l.startsWith("frame times:")) || "");
}

async function browserRun(url) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "rigrally-bench-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.RR_CHROMIUM || "/usr/bin/chromium",
    headless: true, args, userDataDir: profile, defaultViewport: { width: 1280, height: 720 } });
  const page = await browser.newPage();
  let bytes = 0;
  const session = await page.createCDPSession();
  await session.send("Network.enable");
  session.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  let times = null;
  const ended = new Promise((done) => page.on("console", (m) => {
    const t = parse(m.text());
    if (t) times = t;
    if (m.text().includes("the run has ended")) done();
  }));
  await page.goto(`${url}?args=${encodeURIComponent(race.join(" "))}`);
  await page.waitForFunction(() => Module.firstFrameAt > 0, { timeout: 30000, polling: 20 });
  const firstFrameMs = await page.evaluate(() => Module.firstFrameAt);
  await Promise.race([ended, new Promise((r) => setTimeout(r, 120000))]);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  return { times, firstFrameMs, bytes };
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
const native = [], web = [];
// Both sides draw in software on the same cores as everything else on the machine: a busy
// machine slows the browser (its page, its GPU process and the rasteriser's threads) more than
// the one desktop process, so the figures are read with the load they were taken under.
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(" ");
console.log(`${os.cpus().length} cores, load average ${load()} at the start`);
try {
  for (let i = 0; i < runs; ++i) {  // in turns, so a busy moment of the machine hits both
    native.push(nativeRun());
    web.push(await browserRun(url));
    console.log(`run ${i + 1}: desktop ${JSON.stringify(native[i])}, browser ${JSON.stringify(web[i].times)}, ` +
      `first frame ${web[i].firstFrameMs.toFixed(0)} ms, ${web[i].bytes} bytes transferred`);
  }
} finally {
  server.kill();
}
const nm = median(native.map((n) => n.median)), wm = median(web.map((w) => w.times.median));
console.log(`median of the runs' median race frame: desktop ${nm.toFixed(2)} ms, browser ${wm.toFixed(2)} ms ` +
  `(${(wm / nm).toFixed(2)} x); 99th percentile: desktop ${median(native.map((n) => n.p99)).toFixed(2)} ms, ` +
  `browser ${median(web.map((w) => w.times.p99)).toFixed(2)} ms; longest browser frame ` +
  `${Math.max(...web.map((w) => w.times.longest)).toFixed(2)} ms`);
console.log(`load average ${load()} at the end`);
console.log(`page load to first frame: median ${median(web.map((w) => w.firstFrameMs)).toFixed(0)} ms; ` +
  `transferred: ${median(web.map((w) => w.bytes))} bytes`);

// The web page's costs, measured in headless Chromium: the site's size
// (plain and gzip -9), the time from the start of the page's load to its
// first frame and to the menu (after the fades); the browser's CPU while the
// program sits in the mouse menu against the same browser showing a blank
// page (every Chromium process's CPU time from /proc, in turns of the two,
// and the page's main thread's busy time and its rests from the DevTools
// protocol); and, in a form field, the time from each key's event to the
// first frame drawn after it.
//
// Usage: node bench/web_page.mjs [site dir, default build/web] [idle seconds a turn, default 10]
//                                [turns, default 3]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { Browser, findChromium } from "../tests/web/cdp.mjs";
import { decodePng } from "../tests/web/png.mjs";
import { serve } from "../tests/web/static_server.mjs";

const site = path.resolve(process.argv[2] || "build/web");
const idleSeconds = Number(process.argv[3] || 10);
const turns = Number(process.argv[4] || 3);
const loads = 5;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

console.log("site size (bytes, plain / gzip -9):");
let total = 0, totalGzip = 0;
for (const name of fs.readdirSync(site).sort()) {
  const bytes = fs.readFileSync(path.join(site, name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGzip += gzip;
  console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(8)} / ${String(gzip).padStart(7)}`);
}
console.log(`  ${"all".padEnd(14)} ${String(total).padStart(8)} / ${String(totalGzip).padStart(7)}`);

const chromium = findChromium();
if (!chromium) {
  console.log("no Chromium: the load and idle figures need it");
  process.exit(0);
}

// CPU seconds of `pid` and every process under it: every thread's time on
// a CPU in nanoseconds (/proc/<pid>/task/<tid>/schedstat), so that a rest of
// a fraction of a percent is not lost in the 10 ms ticks of /proc/<pid>/stat;
// also the renderers' part alone.
function treeCpuSeconds(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch (e) {
      continue;
    }
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) {
      children.set(ppid, []);
    }
    children.get(ppid).push(Number(entry));
  }
  const total = { all: 0, renderer: 0 };
  const walk = (pid) => {
    let ns = 0;
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        ns += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
      }
      const renderer = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
      total.all += ns / 1e9;
      total.renderer += renderer ? ns / 1e9 : 0;
    } catch (e) {
      // Gone meanwhile.
    }
    for (const child of children.get(pid) || []) {
      walk(child);
    }
  };
  walk(root);
  return total;
}

const server = await serve(site);
const browser = await Browser.launch(chromium);
try {
  const page = await browser.newPage();
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    await page.navigate(server.url);
    firstFrames.push(await page.waitFor("the first frame",
      () => page.evaluate("window.zorvPage.firstFrameMs")));
  }
  firstFrames.sort((a, b) => a - b);
  console.log(`load to first frame (ms from navigation start, ${loads} loads): ` +
    `median ${firstFrames[loads >> 1].toFixed(1)}, min ${firstFrames[0].toFixed(1)}, ` +
    `max ${firstFrames[loads - 1].toFixed(1)}`);

  // To the menu: the highlighted entry's magenta read off screenshots taken
  // one after another (so to within one screenshot's time).
  const started = Date.now();
  await page.navigate(server.url);
  const box = await page.evaluate(`(() => {
    const r = document.getElementById("picture").getBoundingClientRect();
    return { x: r.left + ((53 * 9 + 8) * r.width) / 720, y: r.top + ((7 * 16 + 8) * r.height) / 400 };
  })()`);
  const menuAfter = await page.waitFor("the menu", async () => {
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    const [r, g, b] = decodePng(Buffer.from(data, "base64")).pixel(box.x, box.y);
    return r === 170 && g === 0 && b === 170 ? Date.now() - started : 0;
  });
  console.log(`load to the menu (the fades over): ${menuAfter} ms`);

  // The mouse menu, sitting, in turns with a blank page in the same tab.
  await sleep(1000);
  await page.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await page.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
  // After a load the browser has work of its own for a few seconds (its
  // history, the session): the turn starts when that is done.
  const settleMs = 10000;
  const cpuPercent = async (what) => {
    await sleep(settleMs);
    const cpu0 = treeCpuSeconds(browser.child.pid), busy0 = await busy(), t0 = Date.now();
    const look = what === "menu" ? "[window.zorvPage.rests, window.zorvPage.frames]" : "[0, 0]";
    const [rests0, frames0] = await page.evaluate(look);
    await sleep(idleSeconds * 1000);
    const cpu1 = treeCpuSeconds(browser.child.pid), busy1 = await busy(), t1 = Date.now();
    const [rests1, frames1] = await page.evaluate(look);
    const wall = (t1 - t0) / 1000;
    return { all: (100 * (cpu1.all - cpu0.all)) / wall,
             renderer: (100 * (cpu1.renderer - cpu0.renderer)) / wall,
             main: (100 * (busy1 - busy0)) / wall, rests: (rests1 - rests0) / wall,
             frames: frames1 - frames0 };
  };
  // The blank page: an empty document of its own, as a page that shows
  // nothing and runs nothing would be.
  const blankPage = "data:text/html,<!doctype html><title>blank</title>";
  const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
  const menu = [], blank = [];
  for (let turn = 0; turn < turns; ++turn) {
    if (turn > 0) {
      await page.navigate(server.url);
    }
    menu.push(await cpuPercent("menu"));
    await page.navigate(blankPage);
    await page.send("Performance.enable");
    blank.push(await cpuPercent("blank"));
    const figures = (x) => `${x.all.toFixed(2)} % of a core (the renderer ` +
      `${x.renderer.toFixed(2)} %, its main thread busy ${x.main.toFixed(2)} %)`;
    console.log(`turn ${turn + 1}: the menu ${figures(menu[turn])}, ` +
      `${menu[turn].rests.toFixed(1)} rests/s, ${menu[turn].frames} frames drawn; ` +
      `a blank page ${figures(blank[turn])}`);
  }
  for (const part of ["all", "renderer"]) {
    const m = median(menu.map((x) => x[part])), b = median(blank.map((x) => x[part]));
    console.log(`at rest, ${part === "all" ? "all Chromium processes" : "the renderer"}, median ` +
      `of ${turns} turns of ${idleSeconds} s: the menu ${m.toFixed(3)} % of a core, a blank ` +
      `page ${b.toFixed(3)} % (${b > 0 ? (m / b).toFixed(2) + "x" : "blank 0"})`);
  }

  // Key to frame in a form field: Enter chooses the artist, then letters
  // typed one at a time into the handle (a Backspace after each, so the
  // field never fills).
  await page.navigate(server.url);
  await page.waitFor("the menu", async () => (await page.evaluate(
    "document.getElementById('said').textContent")).includes("Choose a role"));
  await sleep(1500);
  const key = async (k) => {
    const common = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode };
    await page.send("Input.dispatchKeyEvent", { type: k.text ? "keyDown" : "rawKeyDown",
                                                text: k.text, ...common });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
  };
  await key({ key: "Enter", code: "Enter", keyCode: 13, text: "\r" });
  await sleep(1000);
  await page.evaluate("window.zorvPage.inputToFrameMs.length = 0");
  const keys = 60;
  for (let i = 0; i < keys; ++i) {
    await key(i % 2 ? { key: "Backspace", code: "Backspace", keyCode: 8 }
                    : { key: "a", code: "KeyA", keyCode: 65, text: "a" });
    await sleep(37 + (i % 7) * 3);
  }
  const latencies = (await page.evaluate("window.zorvPage.inputToFrameMs")).sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  console.log(`key event to the next frame in a form field (${latencies.length} keys): median ` +
    `${at(0.5).toFixed(2)} ms, p90 ${at(0.9).toFixed(2)} ms, max ` +
    `${latencies[latencies.length - 1].toFixed(2)} ms (the editor looks for a key every 5 ms)`);
} finally {
  await browser.close();
  server.close();
}

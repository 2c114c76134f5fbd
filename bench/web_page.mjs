// The web page's costs, measured in headless Chromium: the site's size
// (plain and gzip -9), the time from the start of the page's load to its
// first frame and to the menu (after the fades), and the browser's CPU while the program sits in the mouse
// menu (every Chromium process's CPU time from /proc, and the page's main
// thread's busy time from the DevTools protocol).
//
// Usage: node bench/web_page.mjs [site dir, default build/web] [idle seconds, default 10]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { Browser, findChromium } from "../tests/web/cdp.mjs";
import { decodePng } from "../tests/web/png.mjs";
import { serve } from "../tests/web/static_server.mjs";

const site = path.resolve(process.argv[2] || "build/web");
const idleSeconds = Number(process.argv[3] || 10);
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

// CPU seconds (user + system) of `pid` and every process under it.
const ticksPerSecond = 100;
function treeCpuSeconds(root) {
  const children = new Map();
  const cpu = new Map();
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
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ppid = Number(fields[1]);
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    if (!children.has(ppid)) {
      children.set(ppid, []);
    }
    children.get(ppid).push(Number(entry));
  }
  let seconds = 0;
  const walk = (pid) => {
    seconds += cpu.get(pid) || 0;
    for (const child of children.get(pid) || []) {
      walk(child);
    }
  };
  walk(root);
  return seconds;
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

  // The mouse menu, sitting.
  await sleep(1000);
  await page.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await page.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
  const cpu0 = treeCpuSeconds(browser.child.pid), busy0 = await busy(), t0 = Date.now();
  await sleep(idleSeconds * 1000);
  const cpu1 = treeCpuSeconds(browser.child.pid), busy1 = await busy(), t1 = Date.now();
  const wall = (t1 - t0) / 1000;
  console.log(`idle in the mouse menu for ${wall.toFixed(1)} s: all Chromium processes ` +
    `${((100 * (cpu1 - cpu0)) / wall).toFixed(2)} % of a core; the page's main thread busy ` +
    `${((100 * (busy1 - busy0)) / wall).toFixed(2)} %`);
  const frames = await page.evaluate("window.zorvPage.frames");
  console.log(`frames drawn since the page loaded: ${frames}`);
} finally {
  await browser.close();
  server.close();
}

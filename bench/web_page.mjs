// The web page's costs, measured in headless Chromium: the site's size
// (plain and gzip -9), the time from the start of the page's load to its
// first frame and to the menu (after the fades); the browser's CPU while the
// program sits in the mouse menu against the same browser showing a blank
// page (every Chromium process's CPU time from /proc, in turns of the two,
// and the page's main thread's busy time and its rests from the DevTools
// protocol); in a form field, with its spinner turning, against a plain page
// that redraws one 9 x 16 cell of a 720 x 400 canvas on every animation
// frame (the same way, in turns, as a ratio with its spread), and where the
// field's time goes in Chromium's trace (script, raster, compositing); and,
// in a form field, the time from each key's event to the first frame drawn
// after it.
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
    const look = what === "page" ? "[window.zorvPage.rests, window.zorvPage.frames]" :
      what === "peer" ? "[0, window.peerFrames]" : "[0, 0]";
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
    menu.push(await cpuPercent("page"));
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

  // In a form field, the spinner turning, in turns with the spinner peer in
  // the same tab: a canvas as large on the screen as the page's picture.
  const toField = async () => {
    await page.navigate(server.url);
    await page.waitFor("the menu", async () => (await page.evaluate(
      "document.getElementById('said').textContent")).includes("Choose a role"));
    await sleep(1500);
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Enter", code: "Enter",
                                                windowsVirtualKeyCode: 13, text: "\r" });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", code: "Enter",
                                                windowsVirtualKeyCode: 13 });
    await page.waitFor("the handle field", async () => (await page.evaluate(
      "document.getElementById('said').textContent")).includes("handle, up to"));
  };
  const pictureSize = async () => {
    await toField();
    return page.evaluate(`(() => {
      const r = document.getElementById("picture").getBoundingClientRect();
      return { width: r.width, height: r.height };
    })()`);
  };
  const size = await pictureSize();
  const spinnerPeer = "data:text/html," + encodeURIComponent(`<!doctype html><title>peer</title>
<body style="margin:0;background:#000"><canvas id="c" width="720" height="400"
style="width:${size.width}px;height:${size.height}px;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById("c").getContext("2d", { alpha: false });
const cell = context.createImageData(9, 16);
window.peerFrames = 0;
function frame() {
  const lit = window.peerFrames++ % 4;
  for (let i = 0; i < cell.data.length; i += 4) {
    const on = ((i >> 2) % 9 + lit) % 4 === 0;
    cell.data[i] = cell.data[i + 1] = cell.data[i + 2] = on ? 255 : 0;
    cell.data[i + 3] = 255;
  }
  context.putImageData(cell, 9 * 11, 16 * 10);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`);
  const field = [], peer = [];
  for (let turn = 0; turn < turns; ++turn) {
    await toField();
    await page.send("Performance.enable");
    field.push(await cpuPercent("page"));
    await page.navigate(spinnerPeer);
    await page.send("Performance.enable");
    peer.push(await cpuPercent("peer"));
    console.log(`turn ${turn + 1}: a form field ${field[turn].all.toFixed(2)} % of a core ` +
      `(the renderer ${field[turn].renderer.toFixed(2)} %, ${field[turn].frames} frames drawn); ` +
      `the spinner peer ${peer[turn].all.toFixed(2)} % (the renderer ` +
      `${peer[turn].renderer.toFixed(2)} %, ${peer[turn].frames} frames); ratio ` +
      `${(field[turn].all / peer[turn].all).toFixed(2)}x`);
  }
  const ratios = field.map((f, i) => f.all / peer[i].all).sort((a, b) => a - b);
  console.log(`in a form field, all Chromium processes, ${turns} turns of ${idleSeconds} s: the ` +
    `page ${median(field.map((x) => x.all)).toFixed(2)} % of a core, the spinner peer ` +
    `${median(peer.map((x) => x.all)).toFixed(2)} %; ratio median ` +
    `${median(ratios).toFixed(2)}x (spread ${ratios[0].toFixed(2)}-` +
    `${ratios[ratios.length - 1].toFixed(2)}x)`);

  // Where the time goes, in the field and in the peer: trace events over a
  // few seconds, by part (the outermost events of each: script, the
  // canvas's drawing and raster, the compositor's frames and the display's
  // drawing of them) and the largest events by name (nested events each
  // count there: it says where, not a total).
  const parts = {
    script: ["TimerFire", "FireAnimationFrame", "EventDispatch", "FunctionCall", "RunMicrotasks"],
    "paint, raster": ["Paint", "RasterTask", "PaintImage", "ImageDecodeTask"],
    "main frame, commit": ["ProxyMain::BeginMainFrame", "Commit", "ProxyImpl::ScheduledActionCommit"],
    "display (compositing)": ["Display::DrawAndSwap"],
  };
  const traceSeconds = 5;
  async function traceBreakdown(what) {
    await sleep(2000);
    const events = [];
    const collect = (e) => events.push(...e.value);
    browser.on("Tracing.dataCollected", collect);
    const traced = new Promise((resolve) => browser.on("Tracing.tracingComplete", resolve));
    await browser.send("Tracing.start", { transferMode: "ReportEvents", traceConfig: {
      includedCategories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8",
                           "cc", "gpu", "viz", "blink", "toplevel"] } });
    await sleep(traceSeconds * 1000);
    await browser.send("Tracing.end");
    await traced;
    browser.listeners = browser.listeners.filter((l) => l.handler !== collect);
    const byName = new Map();
    for (const e of events) {
      if (e.ph === "X" && e.dur) {
        byName.set(e.name, (byName.get(e.name) || 0) + e.dur / 1000 / traceSeconds);
      }
    }
    const sum = (names) => names.reduce((t, n) => t + (byName.get(n) || 0), 0);
    console.log(`trace of ${what}, ${traceSeconds} s, ms per second: ` +
      Object.entries(parts).map(([part, names]) => `${part} ${sum(names).toFixed(1)}`).join(", "));
    console.log("  the largest events: " + [...byName].sort((x, y) => y[1] - x[1]).slice(0, 12)
      .map(([name, ms]) => `${name} ${ms.toFixed(1)}`).join(", "));
  }
  await toField();
  await traceBreakdown("a form field");
  await page.navigate(spinnerPeer);
  await traceBreakdown("the spinner peer");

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

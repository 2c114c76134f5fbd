// The web page in a real browser: headless Chromium driven over the DevTools
// protocol loads the built site from a local server, waits for the menu,
// reads the VGA colours off a screenshot, clicks the courier entry with the
// mouse, types a whole application with key events, downloads the file and
// compares its bytes with the headless machine's run of the same input; then
// reloads (the answers are still offered) and leaves by the "leave" control.
//
// Usage: node page_test.mjs <site dir> <zorvapp-headless> <work dir>
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { Browser, findChromium, namedKeys, typedKey } from "./cdp.mjs";
import { decodePng } from "./png.mjs";
import { serve } from "./static_server.mjs";

const [site, headless, work] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = findChromium();
if (!chromium) {
  console.log("skipped: no Chromium (Debian package chromium; make test installs it as root)");
  process.exit(77);
}

// The VGA's text colours as the display puts them out.
const Vga = { black: [0, 0, 0], magenta: [170, 0, 170], lightCyan: [85, 255, 255] };
const cellWidth = 9, cellHeight = 16;

// The courier of the worked example, answer by answer; the file it makes.
const role = { column: 55, row: 10 }; // "(courier" in the menu
const answers = ["plimb", "qz", "5551234567", "the board", "the other board",
                 "plimb@zorv.example", "", "", "i carry and i code", "first free line",
                 "second free line", "", "", "", ""];
const fileName = "qz-ZORV.APP";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) {
    failures++;
  }
}

// The same input on the headless machine: the click on the courier row,
// then each answer a key at a time.
function headlessFile() {
  const dir = fs.mkdtempSync(path.join(work, "headless-"));
  let script = "wait 3000\n" + `cell ${role.column} ${role.row}\nwait 50\npress left\n` +
               "wait 50\nrelease left\nwait 500\n";
  for (const answer of answers) {
    for (const ch of answer) {
      script += `wait 20\nkey ${ch.charCodeAt(0)}\n`;
    }
    script += "wait 20\nkey 13\n";
  }
  fs.writeFileSync(path.join(dir, "script"), script);
  const env = { ...process.env, ZORVAPP_SCRIPT: path.join(dir, "script") };
  delete env.ZORVAPP_MOUSE;
  const run = spawnSync(headless, [], { cwd: dir, env, timeout: 30000 });
  if (run.status !== 0) {
    throw new Error(`zorvapp-headless ended with ${run.status}: ${run.error || run.stderr}`);
  }
  return fs.readFileSync(path.join(dir, fileName));
}

// Where the picture is on the page, in CSS pixels, and its own size.
async function pictureBox(page) {
  return page.evaluate(`(() => {
    const c = document.getElementById("picture"), r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             pixelsWide: c.width, pixelsHigh: c.height };
  })()`);
}

// A point of the picture in the page's CSS pixels: column and row 1-based,
// (dx, dy) the dot within the 9 x 16 cell.
function cellPoint(box, column, row, dx = 4, dy = 8) {
  return {
    x: box.left + (((column - 1) * cellWidth + dx + 0.5) * box.width) / box.pixelsWide,
    y: box.top + (((row - 1) * cellHeight + dy + 0.5) * box.height) / box.pixelsHigh,
  };
}

async function shot(page, name) {
  const png = await page.screenshot();
  fs.writeFileSync(path.join(work, name), png);
  return decodePng(png);
}

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// Whether any dot of the cell shows `colour` (or, with `is` false, any
// other colour).
function cellShows(picture, box, column, row, colour, is = true) {
  for (let dy = 0; dy < cellHeight; ++dy) {
    for (let dx = 0; dx < cellWidth; ++dx) {
      const p = cellPoint(box, column, row, dx, dy);
      if (same(picture.pixel(p.x, p.y), colour) === is) {
        return true;
      }
    }
  }
  return false;
}

async function type(page, text) {
  for (const ch of text) {
    await page.key(typedKey(ch));
    await sleep(20);
  }
}

async function main() {
  fs.mkdirSync(work, { recursive: true });
  const downloads = path.join(work, "downloads");
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  const expected = headlessFile();

  const server = await serve(site);
  const browser = await Browser.launch(chromium);
  let page = null;
  try {
    await browser.send("Browser.setDownloadBehavior",
      { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    page = await browser.newPage();
    page.on("Runtime.exceptionThrown", (e) =>
      check(false, "no exception in the page: " + JSON.stringify(e.exceptionDetails)));
    await page.navigate(server.url);
    await page.waitFor("the first frame", () => page.evaluate("window.zorvPage.firstFrameMs"));

    // The menu: the artist entry highlighted, light cyan on magenta; the
    // others light cyan on black.
    const box = await pictureBox(page);
    check(box.pixelsWide === 720 && box.pixelsHigh === 400, "the canvas is 720x400");
    check(Math.abs(box.width / box.height - 4 / 3) < 0.01, "the picture is shown at 4:3");
    let menu;
    await page.waitFor("the menu", async () => {
      menu = await shot(page, "menu.png");
      const p = cellPoint(box, 54, 8, 8, 8);
      return same(menu.pixel(p.x, p.y), Vga.magenta);
    });
    check(cellShows(menu, box, 55, 8, Vga.lightCyan), "the highlighted entry's text is light cyan");
    const coder = cellPoint(box, 54, 9, 8, 8);
    check(same(menu.pixel(coder.x, coder.y), Vga.black), "the other entries are on black");
    check(cellShows(menu, box, 56, 9, Vga.lightCyan), "the other entries' text is light cyan");

    // The courier entry clicked with the mouse.
    const courier = cellPoint(box, role.column, role.row);
    await page.click(courier.x, courier.y);
    await page.waitFor("the form", async () => {
      const picture = await shot(page, "form.png");
      const p = cellPoint(box, 54, 8, 8, 8);
      return !same(picture.pixel(p.x, p.y), Vga.magenta);
    });
    await sleep(300);

    // Every answer typed, with a look at the form half way; one answer as
    // an on-screen keyboard gives it, after a touch on the picture.
    const onScreenAnswer = 10;
    for (const [i, answer] of answers.entries()) {
      if (i === onScreenAnswer) {
        await page.tap(courier.x, courier.y);
        for (const ch of answer) {
          await page.send("Input.insertText", { text: ch });
          await sleep(20);
        }
      } else {
        await type(page, answer);
      }
      if (i === 4) {
        const typedShows = await page.waitFor("the typed handle", async () => {
          const form = await shot(page, "form-mid-entry.png");
          return cellShows(form, box, 12, 11, Vga.lightCyan) && cellShows(form, box, 16, 11, Vga.lightCyan);
        }).catch(() => false);
        check(typedShows, "the typed handle shows in light cyan in its field");
        // What is answered so far is already in the browser's storage.
        const draft = await page.evaluate(`(() => {
          const e = JSON.parse(localStorage.getItem("zorvapp.applications") || "{}")["${fileName}"];
          return e ? { finished: e.finished, data: e.data } : null;
        })()`);
        check(draft !== null && draft.finished === false &&
              Buffer.from(draft.data, "base64").toString("latin1").startsWith(
                "zorv application: plimb (courier)\r\nphone number: 5551234567\r\n"),
              "the answers so far are kept while the form is open");
      }
      await page.key(namedKeys.Enter);
      await sleep(30);
    }
    await page.waitFor("the end of the run", () =>
      page.evaluate("window.zorvPage.exitStatus !== null"), 15000);
    check((await page.evaluate("window.zorvPage.exitStatus")) === 0, "the program ends with 0");
    await sleep(300);
    await shot(page, "closing.png");
    // The cursor the program leaves at the shell's row goes on blinking.
    const closingBox = await pictureBox(page);
    const phases = new Set();
    for (let i = 0; i < 8; ++i) {
      phases.add(cellShows(await shot(page, "closing-cursor.png"), closingBox, 1, 19, Vga.black, false));
      await sleep(70);
    }
    check(phases.size === 2, "the cursor blinks on the closing screen after the end");

    // The download, through the link the page offers.
    const link = await page.evaluate(`(() => {
      const a = document.getElementById("download"), r = a.getBoundingClientRect();
      return { hidden: a.hidden, name: a.download, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    check(!link.hidden && link.name === fileName, `the page offers ${fileName}`);
    const done = new Promise((resolve) =>
      browser.on("Browser.downloadProgress", (e) => e.state === "completed" && resolve(e)));
    await page.click(link.x, link.y);
    await Promise.race([done, sleep(10000)]);
    const saved = fs.readdirSync(downloads).filter((n) => !n.endsWith(".crdownload"));
    check(saved.length === 1, `one file downloaded (${saved.join(", ")})`);
    const bytes = saved.length ? fs.readFileSync(path.join(downloads, saved[0])) : Buffer.alloc(0);
    check(bytes.equals(expected),
      `the downloaded file's ${bytes.length} bytes are the headless run's ${expected.length}`);
    check(bytes.includes(Buffer.from("closing: i carry and i code\r\n")), "lines end with CR LF");

    // A reload: the finished application is still offered, with its bytes.
    await page.navigate(server.url);
    const kept = await page.evaluate(`(() => {
      const all = JSON.parse(localStorage.getItem("zorvapp.applications") || "{}");
      const e = all["${fileName}"];
      return { listed: document.getElementById("kept").textContent,
               finished: e && e.finished, data: e && e.data };
    })()`);
    check(kept.listed.includes(fileName), "after a reload the page lists the kept application");
    check(kept.finished === true && Buffer.from(kept.data || "", "base64").equals(expected),
      "the kept application is finished and has the file's bytes");
    // The list takes room above the picture: the picture shrinks to fit
    // under it, nothing hidden and nothing to scroll.
    const fits = () => page.evaluate(`(() => {
      const list = document.getElementById("kept").getBoundingClientRect();
      const picture = document.getElementById("picture").getBoundingClientRect();
      return list.height > 0 && list.bottom <= picture.top + 0.5 &&
             picture.bottom <= window.innerHeight + 0.5 &&
             document.documentElement.scrollHeight <= window.innerHeight;
    })()`);
    await page.waitFor("the picture fitted under the kept list", fits, 3000).catch(() => {});
    check(await fits(), "the picture fits under the list of kept applications");

    // Ctrl+C is a key here; "leave" ends the run as Ctrl+Break does.
    await page.waitFor("the first frame after the reload",
      () => page.evaluate("window.zorvPage.firstFrameMs"));
    await page.key({ key: "c", code: "KeyC", keyCode: 67, modifiers: 2 });
    await sleep(500);
    check((await page.evaluate("window.zorvPage.exitStatus")) === null,
      "Ctrl+C does not end the run");
    const leave = await page.evaluate(`(() => {
      const r = document.getElementById("leave").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    await page.click(leave.x, leave.y);
    await page.waitFor("the run to end", () =>
      page.evaluate("window.zorvPage.exitStatus !== null"));
    check((await page.evaluate("window.zorvPage.exitStatus")) === 130,
      "leave ends the run as a break (130)");
  } catch (e) {
    // What the page showed when it went wrong.
    if (page) {
      await shot(page, "failure.png").catch(() => {});
    }
    throw e;
  } finally {
    await browser.close();
    server.close();
  }
}

const timer = setTimeout(() => {
  console.log("FAILED: the test's time limit");
  process.exit(1);
}, 100000);
main().then(() => {
  clearTimeout(timer);
  console.log(failures ? `${failures} checks failed` : "all checks passed");
  process.exit(failures ? 1 : 0);
}, (e) => {
  console.log("FAILED: " + (e.stack || e));
  process.exit(1);
});

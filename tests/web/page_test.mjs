// The web page in a real browser: headless Chromium driven over the DevTools
// protocol loads the built site from a local server, waits for the menu,
// reads the VGA colours off a screenshot and the words the page says, clicks
// the courier entry with the mouse, types a whole application with key
// events (one answer as an on-screen keyboard gives it), downloads the file
// and compares its bytes with the headless machine's run of the same input.
// A second tab with the same abbreviation, opened half way; then a second
// run in the first tab, left by Alt+L, and a third that finds all kept and is
// left by the "leave" button.
//
// Every wait follows what the page shows (frames, the words it says, the
// program's end); the time limits only bound them, sized for a loaded
// machine.
//
// Usage: node page_test.mjs <site dir> <zorvapp-headless> <work dir>
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { check, runChecks } from "./checks.mjs";
import { Browser, findChromium, namedKeys, typedKey } from "./cdp.mjs";
import { decodePng } from "./png.mjs";
import { accessibilityText, cellHeight, cellPoint, cellWidth, pictureBox, pointAtMenuEntry,
         said, screen, waitToHear } from "./screen.mjs";
import { serve } from "./static_server.mjs";

const [site, headless, work] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = findChromium();
if (!chromium) {
  console.log("skipped: no Chromium (Debian package chromium; make test installs it as root)");
  process.exit(77);
}

// The longest any one thing may take on a loaded machine.
const patience = 60000;

// The VGA's text colours as the display puts them out.
const Vga = { black: [0, 0, 0], magenta: [170, 0, 170], lightCyan: [85, 255, 255] };

// The courier of the worked example, answer by answer; the file it makes.
// One free line comes from an on-screen keyboard: its "é" reaches the file
// as code page 437's 82h, and a "€", which the code page lacks, is refused.
const role = { column: 55, row: 10 }; // "(courier" in the menu
const onScreenAnswer = 10;
const refusedCharacter = "\u20ac";
const answers = ["plimb", "qz", "5551234567", "the board", "the other board",
                 "plimb@zorv.example", "", "", "i carry and i code", "first free line",
                 "second fr\u00e9e line", "", "", "", ""];
const cp437 = { "\u00e9": 0x82 };
const fileName = "qz-ZORV.APP";
const keptPrefix = "zorvapp.run.";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The same input on the headless machine: the click on the courier row,
// then each answer a key at a time; its picture half way, with the answer
// of `pictureAt` typed and not yet ended.
const pictureAt = 4;
function headlessFile() {
  const dir = fs.mkdtempSync(path.join(work, "headless-"));
  let script = "wait 3000\n" + `cell ${role.column} ${role.row}\nwait 50\npress left\n` +
               "wait 50\nrelease left\nwait 500\n";
  for (const [i, answer] of answers.entries()) {
    for (const ch of answer) {
      script += `wait 20\nkey ${cp437[ch] || ch.charCodeAt(0)}\n`;
    }
    if (i === pictureAt) {
      script += `wait 500\npicture ${path.join(work, "headless-form.png")}\n`;
    }
    script += "wait 20\nkey 13\n";
  }
  fs.writeFileSync(path.join(dir, "script"), script);
  const env = { ...process.env, ZORVAPP_SCRIPT: path.join(dir, "script") };
  delete env.ZORVAPP_MOUSE;
  const run = spawnSync(headless, [], { cwd: dir, env, timeout: patience });
  if (run.status !== 0) {
    throw new Error(`zorvapp-headless ended with ${run.status}: ${run.error || run.stderr}`);
  }
  return fs.readFileSync(path.join(dir, fileName));
}

// The canvas against the headless machine's picture of the same moment,
// dot for dot, but for the cell where the field's spinner turns (its phase
// is the clock's). The page draws only what changed: a cell it missed shows.
async function checkPictureExact(page) {
  const expected = decodePng(fs.readFileSync(path.join(work, "headless-form.png")));
  const s = await screen(page);
  const { width, height, data } = await page.evaluate(`(() => {
    const c = document.getElementById("picture");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height);
    return { width: d.width, height: d.height, data: Array.from(d.data) };
  })()`);
  const wrong = new Set();
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const column = Math.floor(x / cellWidth) + 1, row = Math.floor(y / cellHeight) + 1;
      const at = (y * width + x) * 4;
      if ((column !== s.cursor.column || row !== s.cursor.row) &&
          !same(expected.pixel(x, y), [data[at], data[at + 1], data[at + 2]])) {
        wrong.add(`${column},${row}`);
      }
    }
  }
  check(expected.width === width && expected.height === height && wrong.size === 0,
    `the picture is the headless machine's, dot for dot (cells that differ: ` +
    `${[...wrong].slice(0, 10).join(" ")})`);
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

// The runs the browser keeps, oldest first.
const keptRuns = (page) => page.evaluate(`(() => {
  const runs = [];
  for (let i = 0; i < localStorage.length; ++i) {
    const k = localStorage.key(i);
    if (k.startsWith("${keptPrefix}")) {
      runs.push(JSON.parse(localStorage.getItem(k)));
    }
  }
  return runs.sort((a, b) => (a.began < b.began ? -1 : 1));
})()`);

// Every message the live region gives from now on, in order.
const logSaid = (page) => page.evaluate(`(() => {
  window.saidLog = [];
  const e = document.getElementById("said");
  new MutationObserver(() => window.saidLog.push(e.textContent)).observe(e,
    { childList: true, characterData: true, subtree: true });
})()`);
const saidLog = (page) => page.evaluate("window.saidLog");

// axe-core's findings on the page as it is now (every rule it runs by
// default), as "rule: how many nodes".
const axeSource = process.env.ZORV_AXE_CORE && fs.existsSync(process.env.ZORV_AXE_CORE) ?
  fs.readFileSync(process.env.ZORV_AXE_CORE, "utf8") : null;
async function checkAxe(page, where) {
  if (!axeSource) {
    check(false, `axe-core at ${where}: not installed (ZORV_AXE_CORE; make test installs it)`);
    return;
  }
  if (!(await page.evaluate("typeof window.axe"))?.startsWith("object")) {
    await page.evaluate(axeSource);
  }
  const found = await page.evaluate(`axe.run(document).then((r) =>
    r.violations.map((v) => v.id + ": " + v.nodes.length))`);
  check(found.length === 0, `axe-core finds nothing at ${where} (${found.join(", ")})`);
}

// A paste of `text` on the picture, as Ctrl+V gives it; the time the page
// took over it.
const pasteOnPicture = (page, text) => page.evaluate(`(() => {
  const data = new DataTransfer();
  data.setData("text/plain", ${JSON.stringify(text)});
  const t0 = performance.now();
  document.getElementById("picture").dispatchEvent(new ClipboardEvent("paste",
    { clipboardData: data, bubbles: true, cancelable: true }));
  return performance.now() - t0;
})()`);

const statusLine = (page) => page.evaluate("document.getElementById('status').textContent");

const exitStatus = (page) => page.evaluate("window.zorvPage.exitStatus");
const waitForEnd = (page) => page.waitFor("the end of the run",
  () => page.evaluate("window.zorvPage.exitStatus !== null"), patience);

// The menu shown, its colours read off the picture and its words heard.
let failedRequests = [], notFound = [];
async function checkMenu(page, box) {
  let menu;
  await page.waitFor("the menu", async () => {
    menu = await shot(page, "menu.png");
    const p = cellPoint(box, 54, 8, 8, 8);
    return same(menu.pixel(p.x, p.y), Vga.magenta);
  }, patience);
  check(cellShows(menu, box, 55, 8, Vga.lightCyan), "the highlighted entry's text is light cyan");
  const coder = cellPoint(box, 54, 9, 8, 8);
  check(same(menu.pixel(coder.x, coder.y), Vga.black), "the other entries are on black");
  check(cellShows(menu, box, 56, 9, Vga.lightCyan), "the other entries' text is light cyan");
  await waitToHear(page, "Choose a role: artist, 1 of 4", patience);
  check(true, "the live region names the highlighted entry and how to choose");
  // By now the browser has asked for what it wanted (the icon after the
  // load event too).
  const failed = failedRequests.concat(notFound);
  check(failed.length === 0, `no request fails on load (${failed.join(", ")})`);
  const mirror = await page.evaluate("document.getElementById('mirror').innerText");
  check(["(artist", "(coder", "(courier", "(quit"].every((w) => mirror.includes(w)),
    "the text mirror holds the menu's entries");
  fs.writeFileSync(path.join(work, "ax-menu.txt"), await accessibilityText(page));
  await checkAxe(page, "the menu");
}

// The browser's keys stay the browser's: in a field, its shortcuts (help,
// full screen, developer tools, reload, close, new tab, the address bar,
// history) are not taken by the page and type nothing. They are given as
// the page's own key events, so the browser does not act on them here (F12
// would open the developer tools, F1 a tab); F5 is given as a real key at
// the end, and the browser reloads.
const browserShortcuts = [
  { key: "F1", code: "F1" }, { key: "F11", code: "F11" }, { key: "F12", code: "F12" },
  { key: "r", code: "KeyR", ctrlKey: true }, { key: "w", code: "KeyW", ctrlKey: true },
  { key: "t", code: "KeyT", ctrlKey: true }, { key: "l", code: "KeyL", ctrlKey: true },
  { key: "d", code: "KeyD", altKey: true }, { key: "h", code: "KeyH", ctrlKey: true },
  { key: "I", code: "KeyI", ctrlKey: true, shiftKey: true },
  { key: "PageDown", code: "PageDown", ctrlKey: true }, { key: "ArrowLeft", code: "ArrowLeft", altKey: true },
];

async function checkBrowserKeysInField(page) {
  // The handle's row, without the spinner's cell.
  const field = async () => {
    const s = await screen(page);
    const row = s.text[s.cursor.row - 1];
    return row.slice(0, s.cursor.column - 1) + row.slice(s.cursor.column);
  };
  const before = await field();
  const taken = await page.evaluate(`${JSON.stringify(browserShortcuts)}.filter((k) => {
    const init = Object.assign({ bubbles: true, cancelable: true }, k);
    const target = document.getElementById("picture");
    const kept = target.dispatchEvent(new KeyboardEvent("keydown", init));
    target.dispatchEvent(new KeyboardEvent("keyup", init));
    return !kept;
  }).map((k) => k.code)`);
  check(taken.length === 0, `the browser's shortcuts are not taken (${taken.join(", ")})`);
  // A key typed after them shows once the program has read every key before
  // it: then the field holds that key alone more.
  await type(page, "x");
  let after = "";
  await page.waitFor("the key typed after the shortcuts", async () =>
    (after = await field()) !== before, patience);
  const at = before.indexOf("plimb") + "plimb".length;
  check(after === before.slice(0, at) + "x" + before.slice(at + 1),
    "the browser's keys typed nothing into the field");
  await page.key(namedKeys.Backspace);
  await page.waitFor("the field as before", async () => (await field()) === before, patience);
}

const watchKeys = (page) => page.evaluate(`(() => {
  window.addEventListener("keydown", (e) => {
    const seen = JSON.parse(sessionStorage.getItem("seenKeys") || "[]");
    seen.push({ key: e.key, prevented: e.defaultPrevented });
    sessionStorage.setItem("seenKeys", JSON.stringify(seen));
  });
})()`);
const seenKeys = (page) => page.evaluate(`JSON.parse(sessionStorage.getItem("seenKeys") || "[]")`);

async function checkReloadKey(page) {
  await watchKeys(page);
  const reloaded = new Promise((resolve) => page.on("Page.loadEventFired", resolve));
  await page.key({ key: "F5", code: "F5", keyCode: 116 });
  const outcome = await Promise.race([reloaded.then(() => "reloaded"), sleep(patience)]);
  const f5 = (await seenKeys(page)).find((k) => k.key === "F5");
  check(f5 && !f5.prevented && outcome === "reloaded",
    "F5 reaches the page, is not taken, and the browser reloads");
}

// A second tab, opened while the first is in the middle of its form, runs
// to a file of the same name and is left there.
async function secondTab(browser, url) {
  const tab = await browser.newPage();
  try {
    await tab.send("Emulation.setDeviceMetricsOverride",
      { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
    await tab.navigate(url);
    await tab.waitFor("the menu in the second tab", async () =>
      (await said(tab)).includes("Choose a role"), patience);
    await tab.key(namedKeys.Enter);
    await waitToHear(tab, "handle, up to 14 characters", patience);
    await type(tab, "tab");
    await tab.key(namedKeys.Enter);
    await type(tab, "qz");
    await tab.key(namedKeys.Enter);
    await waitToHear(tab, "phone number", patience);
    // Typed, not yet ended with Enter, when the tab is reloaded: the kept
    // copy holds it after its label. Typing is said without the ")" drawn.
    await type(tab, "55512");
    await waitToHear(tab, "phone number: 55512", patience);
    await tab.navigate(url);
    const kept = (await keptRuns(tab)).map((r) => Buffer.from(r.data, "base64").toString("latin1"));
    check(kept.some((r) => r.startsWith("zorv application: tab (artist)") &&
                           r.endsWith("phone number: 55512")),
      "a reload keeps the field being typed");
  } finally {
    await tab.send("Page.close").catch(() => {});
  }
}

// With the browser's storage full, a run is kept in memory: the page says
// so, visibly and in words, and offers the file for download at once.
async function storageFull(page, url) {
  await page.evaluate(`(() => {
    let n = 0;
    for (let size = 1 << 22; size >= 16;) {
      try {
        localStorage.setItem("filler." + n, "x".repeat(size));
        ++n;
      } catch (e) {
        size >>= 1;
      }
    }
  })()`);
  await page.navigate(url);
  await page.waitFor("the menu, storage full", async () =>
    (await said(page)).includes("Choose a role"), patience);
  await page.key(namedKeys.Enter);
  await waitToHear(page, "handle, up to 14 characters", patience);
  await type(page, "full");
  await page.key(namedKeys.Enter);
  await type(page, "zz");
  await page.key(namedKeys.Enter);
  const words = "this browser cannot keep your application; download it before you leave";
  await waitToHear(page, words.replace("t", "T"), patience);
  const warning = await page.evaluate(`(() => {
    const w = document.getElementById("keep-warning"), a = document.getElementById("download");
    return { shown: !w.hidden && w.getBoundingClientRect().height > 0, text: w.textContent,
             link: !a.hidden && a.download, href: a.href };
  })()`);
  check(warning.shown && warning.text.toLowerCase().includes(words),
    `the page says the browser cannot keep the application (${warning.text})`);
  check(warning.link === "zz-ZORV.APP", "the file is offered for download during the run");
  await type(page, "555");
  await page.key({ key: "l", code: "KeyL", keyCode: 76, modifiers: 1 });
  await waitForEnd(page);
  const offered = await page.evaluate(`fetch(document.getElementById("download").href)
    .then((r) => r.text())`);
  check(offered.startsWith("zorv application: full (artist)\r\nphone number: 555"),
    `the download holds the run's answers (${JSON.stringify(offered.slice(0, 60))})`);
  await page.evaluate(`Object.keys(localStorage).filter((k) => k.startsWith("filler."))
    .forEach((k) => localStorage.removeItem(k))`);
}

async function main() {
  fs.mkdirSync(work, { recursive: true });
  const downloads = path.join(work, "downloads");
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  const expected = headlessFile();

  const server = await serve(site);
  const browser = await Browser.launch(chromium, { width: 1280, height: 800 });
  let page = null;
  try {
    await browser.send("Browser.setDownloadBehavior",
      { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    page = await browser.newPage();
    await page.send("Emulation.setDeviceMetricsOverride",
      { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
    page.on("Runtime.exceptionThrown", (e) =>
      check(false, "no exception in the page: " + JSON.stringify(e.exceptionDetails)));
    // The requests of the first load that fail, as the page and the server
    // see them (the browser's own, such as the icon, only the server).
    notFound = server.notFound;
    await page.send("Network.enable");
    page.on("Network.responseReceived", (e) => e.response.status >= 400 &&
      failedRequests.push(`${e.response.url} ${e.response.status}`));
    page.on("Network.loadingFailed", (e) =>
      failedRequests.push(`${e.requestId} ${e.errorText}`));
    await page.navigate(server.url);
    await page.waitFor("the first frame", () => page.evaluate("window.zorvPage.firstFrameMs"),
      patience);

    const box = await pictureBox(page);
    await page.send("Network.disable");
    check(box.pixelsWide === 720 && box.pixelsHigh === 400, "the canvas is 720x400");
    check(Math.abs(box.width / box.height - 4 / 3) < 0.01, "the picture is shown at 4:3");
    await checkMenu(page, box);
    // The keys move the highlight and the page says where it is.
    await page.key(namedKeys.ArrowDown);
    await waitToHear(page, "coder, 2 of 4", patience);
    await page.key(namedKeys.ArrowUp);
    await waitToHear(page, "artist, 1 of 4", patience);
    check(true, "the live region follows the highlight");

    // The courier entry clicked with the mouse, once the menu takes clicks.
    const courier = await pointAtMenuEntry(page, box, role.column, role.row, patience);
    await logSaid(page);
    await page.click(courier.x, courier.y);
    await page.waitFor("the form", async () =>
      (await screen(page)).text[8].startsWith("(courier application):"), patience);
    await waitToHear(page, "handle, up to 14 characters: empty", patience);
    const formStart = (await saidLog(page)).filter((w) => w.includes("application form"));
    check(formStart.length > 0 && formStart.every((w) =>
      w.includes("The courier application form.") && w.includes("handle, up to 14 characters")),
      `the form's name is said with its first field, not over it (${JSON.stringify(formStart)})`);

    // Every answer typed, with a look at the form half way; one answer as
    // an on-screen keyboard gives it, after a touch on the picture.
    for (const [i, answer] of answers.entries()) {
      if (i === onScreenAnswer) {
        await page.tap(courier.x, courier.y);
        // One character the code page lacks, then two at once (a keyboard's
        // suggestion): all named; the line goes once typing goes on.
        const onScreen = [...answer.slice(0, 5), refusedCharacter, "\u2713\u20ac\u2603",
                          ...answer.slice(5)];
        const lines = [];
        for (const text of onScreen) {
          await page.send("Input.insertText", { text });
          lines.push(await statusLine(page));
          await sleep(20);
        }
        check(lines[5].includes(`"${refusedCharacter}" cannot be typed here`),
          "a character code page 437 lacks is refused in words");
        check(["\u2713", "\u20ac", "\u2603"].every((c) => lines[6].includes(`"${c}"`)),
          `several refused characters are all named (${lines[6]})`);
        check(lines[7] === "", `the refusal's line goes once typing goes on (${lines[7]})`);
      } else {
        await type(page, answer);
      }
      if (i === 0) {
        await waitToHear(page, "handle: plimb", patience);
        check(true, "the live region says what is typed in the field");
        // The spinner turns at the cursor every few milliseconds: the text
        // mirror shows its cell as the dot it stands on, at every turn.
        const handleRows = await page.evaluate(`(async () => {
          const seen = new Set();
          for (let i = 0; i < 12; ++i) {
            seen.add(document.getElementById("mirror").children[10].textContent);
            await new Promise((resolve) => setTimeout(resolve, 8));
          }
          return [...seen];
        })()`);
        check(handleRows.every((r) => /handle\(plimb\.{9}\)/.test(r)),
          `the text mirror shows no spinner in the field (${JSON.stringify(handleRows)})`);
        // While the spinner turns, the page wakes on the browser's animation
        // frames alone: a timer a frame beside them would cost as much again.
        // A machine that has fallen behind real time (a loaded host) catches
        // up through rests of its own, timed: the page is given a few half
        // seconds to settle, and one of them must show the rule.
        const resting = await page.evaluate(`(async () => {
          const own = window.setTimeout;
          let seen = null;
          for (let attempt = 0; attempt < 8; ++attempt) {
            let timers = 0;
            window.setTimeout = (...args) => (++timers, own(...args));
            const frames = window.zorvPage.frames;
            await new Promise((resolve) => own(resolve, 500));
            window.setTimeout = own;
            seen = { timers, frames: window.zorvPage.frames - frames, attempt };
            if (seen.frames >= 10 && seen.timers <= 2) {
              break;
            }
          }
          return seen;
        })()`);
        check(resting.frames >= 10 && resting.timers <= 2,
          `in a field the page rests on animation frames, no timer a frame (${JSON.stringify(resting)})`);
        // A wake that comes late (the page's thread held up by a long task)
        // leaves the machine ahead of real time between spinner steps: the
        // page must go back to the animation frames, not go on waking by
        // timer with a frame at each wake, out of step with the display.
        const afterStalls = await page.evaluate(`(async () => {
          const own = window.setTimeout;
          const seen = [];
          for (let stall = 0; stall < 4; ++stall) {
            const until = performance.now() + 30;
            while (performance.now() < until) {
              // The page's thread held up.
            }
            await new Promise((resolve) => own(resolve, 100));
            let timers = 0;
            window.setTimeout = (...args) => (++timers, own(...args));
            await new Promise((resolve) => own(resolve, 500));
            window.setTimeout = own;
            seen.push(timers);
          }
          return seen;
        })()`);
        check(afterStalls.filter((timers) => timers <= 2).length >= 3,
          `after a long task the page rests on animation frames again (timers a half second: ${afterStalls})`);
        await checkBrowserKeysInField(page);
        fs.writeFileSync(path.join(work, "ax-form.txt"), await accessibilityText(page));
        await checkAxe(page, "the form");
      }
      if (i === pictureAt) {
        await waitToHear(page, "user ref2: the other board", patience);
        await checkPictureExact(page);
        const typedShows = await page.waitFor("the typed handle", async () => {
          const form = await shot(page, "form-mid-entry.png");
          return cellShows(form, box, 12, 11, Vga.lightCyan) &&
                 cellShows(form, box, 16, 11, Vga.lightCyan);
        }, patience).catch(() => false);
        check(typedShows, "the typed handle shows in light cyan in its field");
        // What is answered so far is already in the browser's storage.
        const runs = await keptRuns(page);
        check(runs.length === 1 && runs[0].name === fileName && runs[0].finished === false &&
              Buffer.from(runs[0].data, "base64").toString("latin1").startsWith(
                "zorv application: plimb (courier)\r\nphone number: 5551234567\r\n"),
              "the answers so far are kept while the form is open");
        await secondTab(browser, server.url);
        await page.send("Page.bringToFront");
      }
      await page.key(namedKeys.Enter);
      await sleep(30);
    }
    await waitForEnd(page);
    check((await exitStatus(page)) === 0, "the program ends with 0");
    const closingWords = await said(page);
    check(closingWords.includes("now just .zip this thing up") &&
          closingWords.includes("Your application is ready"),
          "the closing screen's words and the page's are said at the end");
    await shot(page, "closing.png");
    await checkAxe(page, "the closing screen");
    // The cursor the program leaves at the shell's row goes on blinking.
    const closingBox = await pictureBox(page);
    const phases = new Set();
    const blinkUntil = Date.now() + patience;
    while (phases.size < 2 && Date.now() < blinkUntil) {
      phases.add(cellShows(await shot(page, "closing-cursor.png"), closingBox, 1, 19, Vga.black,
                           false));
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
    await Promise.race([done, sleep(patience)]);
    const saved = fs.readdirSync(downloads).filter((n) => !n.endsWith(".crdownload"));
    check(saved.length === 1, `one file downloaded (${saved.join(", ")})`);
    const bytes = saved.length ? fs.readFileSync(path.join(downloads, saved[0])) : Buffer.alloc(0);
    check(bytes.equals(expected),
      `the downloaded file's ${bytes.length} bytes are the headless run's ${expected.length}`);
    check(bytes.includes(Buffer.from("closing: i carry and i code\r\n")), "lines end with CR LF");
    check(bytes.includes(Buffer.from("second fr\x82e line\r\n", "latin1")),
      "the on-screen keyboard's \u00e9 is in the file as code page 437's 82h");

    // A second run with the same abbreviation, left by Alt+L half way.
    await page.navigate(server.url);
    check((await page.evaluate("document.getElementById('kept').textContent")).includes(fileName),
      "after a reload the page lists the kept application");
    await page.waitFor("the menu of the second run", async () =>
      (await said(page)).includes("Choose a role"), patience);
    await page.key({ key: "c", code: "KeyC", keyCode: 67, modifiers: 2 });
    // The key after it moves the highlight once the program has read both.
    await page.key(namedKeys.ArrowDown);
    await waitToHear(page, "coder, 2 of 4", patience);
    check((await exitStatus(page)) === null, "Ctrl+C does not end the run");
    await page.key(namedKeys.ArrowUp);
    await waitToHear(page, "artist, 1 of 4", patience);
    await pointAtMenuEntry(page, await pictureBox(page), role.column, role.row, patience);
    await page.key(namedKeys.Enter);
    await waitToHear(page, "handle, up to 14 characters", patience);
    await type(page, "second");
    await page.key(namedKeys.Enter);
    // A name the file system refuses: the note under the form is said.
    await type(page, "a/");
    await page.key(namedKeys.Enter);
    await waitToHear(page, "Note: a/-ZORV.APP", patience);
    check((await said(page)).includes("abbreviation"),
      "the note under the form is said, with the field asked again");
    await type(page, "qz");
    await page.key(namedKeys.Enter);
    await waitToHear(page, "phone number", patience);
    // A paste of a megabyte: the field takes its ten characters, typed; the
    // rest is dropped, in one line.
    const megabyte = "555-123-4567 ".repeat(80660).slice(0, 1 << 20);
    const pasteMs = await pasteOnPicture(page, megabyte);
    check(pasteMs < 500, `a paste of 1 MB is handled in ${pasteMs.toFixed(1)} ms`);
    await waitToHear(page, "phone number: 555-123-45", patience);
    check((await statusLine(page)).startsWith(
      "Pasted 10 of 1,048,576 characters into the phone number field; the rest did not fit"),
      `what the field cannot take is dropped, in one line (${await statusLine(page)})`);
    const lines = await pasteOnPicture(page, "x\r\ny");
    await page.waitFor("the paste's first line ended", async () =>
      (await said(page)).startsWith("user ref1"), patience).catch(() => {});
    check(lines < 500 && /^user ref1, up to \d+ characters: empty$/.test(await said(page)),
      "a line end in a paste is Enter");
    // Leaving with typing not yet said: the run's end is the last word.
    await type(page, "ab");
    await logSaid(page);
    await page.key({ key: "l", code: "KeyL", keyCode: 76, modifiers: 1 });
    await waitForEnd(page);
    check((await exitStatus(page)) === 130, "Alt+L leaves the run as a break (130)");
    // (The page's timers fire in order: one a second after the end comes
    // after any the run left.)
    await page.evaluate("new Promise((resolve) => setTimeout(resolve, 1000))");
    const atLeave = await saidLog(page);
    check(atLeave.at(-1) === "The program was left before the end; the answers so far are in " +
          "the file." && !atLeave.some((w) => w.includes("...")),
      `after leave the run's end is the last thing said (${JSON.stringify(atLeave)})`);

    // The third visit finds both runs kept, each with its own bytes.
    await page.navigate(server.url);
    const runs = await keptRuns(page);
    const listed = await page.evaluate("document.getElementById('kept').innerText");
    // Three runs with one abbreviation: the first (finished), the second
    // tab's (begun later, left before the first ended) and the later run.
    const begun = (r, words) =>
      Buffer.from(r.data, "base64").toString("latin1").startsWith(words);
    check(runs.length === 3 && runs.every((r) => r.name === fileName),
      `three runs with the same abbreviation are all kept (${runs.length})`);
    check(runs.length === 3 && runs[0].finished === true &&
          Buffer.from(runs[0].data, "base64").equals(expected) &&
          !runs[1].finished && begun(runs[1], "zorv application: tab (artist)") &&
          !runs[2].finished && begun(runs[2], "zorv application: second (artist)"),
          "neither the second tab nor the later run replaced the finished one");
    check(listed.split("\n").filter((l) => l.includes(fileName)).length === 3 &&
          !/\d{4}-\d\d-\d\dT/.test(listed), "the list shows all three, with readable times");
    // The list takes room above the picture: the picture shrinks to fit
    // under it, nothing hidden and nothing to scroll.
    const fits = () => page.evaluate(`(() => {
      const list = document.getElementById("kept").getBoundingClientRect();
      const picture = document.getElementById("picture").getBoundingClientRect();
      return list.height > 0 && list.bottom <= picture.top + 0.5 &&
             picture.bottom <= window.innerHeight + 0.5 &&
             document.documentElement.scrollHeight <= window.innerHeight;
    })()`);
    await page.waitFor("the picture fitted under the kept list", fits, patience).catch(() => {});
    check(await fits(), "the picture fits under the list of kept applications");
    await page.waitFor("the first frame of the third run",
      () => page.evaluate("window.zorvPage.firstFrameMs"), patience);
    // The words on how to use the page can be hidden; the page remembers.
    await page.evaluate(`document.getElementById("hide-about").click()`);
    const aboutShown = () => page.evaluate(`(() => ({
      about: !document.getElementById("about").hidden,
      toggle: !document.getElementById("show-about").hidden }))()`);
    const hidden = await aboutShown();
    check(!hidden.about && hidden.toggle, "the words on how to use the page can be hidden");
    await checkReloadKey(page);
    await page.waitFor("the first frame after F5",
      () => page.evaluate("window.zorvPage.firstFrameMs"), patience);
    const afterReload = await aboutShown();
    await page.evaluate(`document.getElementById("show-about").click()`);
    const back = await aboutShown();
    check(!afterReload.about && back.about && !back.toggle,
      "they stay hidden after a reload and come back with \"how to use\"");
    const leave = await page.evaluate(`(() => {
      const r = document.getElementById("leave").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    await page.click(leave.x, leave.y);
    await waitForEnd(page);
    check((await exitStatus(page)) === 130, "leave ends the run as a break (130)");
    await storageFull(page, server.url);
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

runChecks(main, 5 * patience);

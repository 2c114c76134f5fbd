// The web page on a phone: headless Chromium emulating a 390 x 844 touch
// screen. The picture takes the whole width in portrait; a tap anywhere on
// a menu entry's row chooses it; with an on-screen keyboard up (the visual
// viewport made smaller, as a keyboard makes it) the field being typed
// stays above the keyboard; on its side the picture takes the whole height.
//
// Usage: node phone_test.mjs <site dir> <work dir>
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium).
import fs from "node:fs";
import path from "node:path";

import { check, runChecks } from "./checks.mjs";
import { Browser, findChromium } from "./cdp.mjs";
import { cellPoint, pictureBox, pointAtMenuEntry, said, screen, waitToHear } from "./screen.mjs";
import { serve } from "./static_server.mjs";

const [site, work] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = findChromium();
if (!chromium) {
  console.log("skipped: no Chromium (Debian package chromium; make test installs it as root)");
  process.exit(77);
}
const patience = 60000;
const phone = { width: 390, height: 844 };
// What an on-screen keyboard leaves of the screen in this test.
const aboveKeyboard = 260;


// The visual viewport as a phone's on-screen keyboard changes it: the page
// sees a smaller height and a resize event.
const fakeViewport = `(() => {
  const view = new EventTarget();
  Object.assign(view, { offsetTop: 0, offsetLeft: 0, pageTop: 0, pageLeft: 0, scale: 1,
                        width: innerWidth, height: innerHeight });
  Object.defineProperty(window, "visualViewport", { get: () => view });
  window.keyboard = (height) => {
    view.width = innerWidth;
    view.height = height === null ? innerHeight : height;
    view.dispatchEvent(new Event("resize"));
  };
})()`;

async function shot(page, name, keyboardTop = null) {
  if (keyboardTop !== null) {
    await page.evaluate(`(() => {
      const k = document.createElement("div");
      k.id = "drawn-keyboard";
      k.textContent = "on-screen keyboard";
      k.style.cssText = "position:fixed;left:0;right:0;bottom:0;top:${keyboardTop}px;" +
        "background:#667;color:#fff;font:16px sans-serif;text-align:center;z-index:9";
      document.body.append(k);
    })()`);
  }
  fs.writeFileSync(path.join(work, name), await page.screenshot());
  await page.evaluate(`document.getElementById("drawn-keyboard")?.remove()`);
}

// Desktop windows zoomed to 200 % and 400 % (one as wide as a laptop's
// 16:9 screen, as wide for its height as a phone on its side): the page is
// as wide as the window, nothing to scroll sideways, no word cut; the
// picture grows with the zoom, taking the window's whole width or height
// (the page scrolls down to it).
const zoomedWindows = [{ width: 1280, height: 800, zoom: 2 }, { width: 1280, height: 800, zoom: 4 },
                       { width: 1366, height: 768, zoom: 4 }];
async function zoomed(browser, url) {
  const page = await browser.newPage();
  for (const { width, height, zoom } of zoomedWindows) {
    const where = `${width}x${height} at ${zoom * 100} %`;
    await page.send("Emulation.setDeviceMetricsOverride", { width: Math.round(width / zoom),
      height: Math.round(height / zoom), deviceScaleFactor: zoom, mobile: false });
    await page.navigate(url);
    await waitToHear(page, "Choose a role", patience);
    const layout = await page.evaluate(`(() => {
      const cut = [...document.querySelectorAll("#side, #side *")].filter((e) => {
        const r = e.getBoundingClientRect();
        return r.width > 0 && (e.scrollWidth > e.clientWidth + 1 || r.right > innerWidth + 0.5);
      }).map((e) => e.id || e.tagName);
      const picture = document.getElementById("picture").getBoundingClientRect();
      return { wide: document.documentElement.scrollWidth, window: innerWidth, cut,
               picture: { width: picture.width, height: picture.height },
               room: { width: document.documentElement.clientWidth, height: innerHeight } };
    })()`);
    check(layout.wide <= layout.window && layout.cut.length === 0,
      `${where}: nothing scrolls sideways or is cut (${layout.wide} of ` +
      `${layout.window} px wide; cut: ${layout.cut.join(", ")})`);
    const { picture, room } = layout;
    check(picture.width >= room.width - 1 || picture.height >= room.height - 1,
      `${where}: the picture takes the window's width or height ` +
      `(${picture.width}x${picture.height} of ${room.width}x${room.height} px)`);
    await shot(page, `zoom-${width}x${height}-${zoom * 100}.png`);
  }
  await page.send("Page.close").catch(() => {});
}

async function main() {
  fs.mkdirSync(work, { recursive: true });
  const server = await serve(site);
  const browser = await Browser.launch(chromium, phone);
  try {
    const page = await browser.newPage();
    await page.send("Emulation.setDeviceMetricsOverride",
      { ...phone, deviceScaleFactor: 1, mobile: true });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await page.send("Page.addScriptToEvaluateOnNewDocument", { source: fakeViewport });
    await page.navigate(server.url);
    await page.waitFor("the first frame", () => page.evaluate("window.zorvPage.firstFrameMs"),
      patience);
    let box = await pictureBox(page);
    check(Math.abs(box.width - phone.width) <= 1 && box.left <= 0.5,
      `the picture takes the whole width in portrait (${box.width} of ${phone.width})`);
    await waitToHear(page, "Choose a role", patience);
    check((await said(page)).includes("or tap an entry") && (await page.evaluate(
      "document.getElementById('about').textContent")).includes("or tap it"),
      "on a touch screen the instructions say tap");
    await pointAtMenuEntry(page, box, 55, 10, patience);
    await shot(page, "phone-menu.png");

    // A tap on the courier row, right of the entry's own columns (54-72),
    // where a mouse click chooses nothing.
    const p = cellPoint(box, 78, 10);
    await page.tap(p.x, p.y);
    await page.waitFor("the courier form", async () =>
      (await screen(page)).text[8].startsWith("(courier application):"), patience);
    check(true, "a tap on the entry's row, off its columns, chooses it");

    // The on-screen keyboard comes up over the lower part of the screen:
    // the handle's row (11) stays above it.
    await waitToHear(page, "handle", patience);
    await page.evaluate(`window.keyboard(${aboveKeyboard})`);
    const rowBottom = async (row) => {
      const b = await pictureBox(page);
      return { top: b.top + ((row - 1) * b.height) / 25, bottom: b.top + (row * b.height) / 25 };
    };
    const handle = await rowBottom(11);
    check(handle.bottom <= aboveKeyboard && handle.top >= 0,
      `the field's row stays above the keyboard (${handle.top.toFixed(0)}-` +
      `${handle.bottom.toFixed(0)} px, the keyboard from ${aboveKeyboard})`);
    await shot(page, "phone-keyboard.png", aboveKeyboard);
    await page.evaluate("window.keyboard(null)");
    box = await pictureBox(page);
    check(box.top >= 0 && (await rowBottom(11)).bottom > handle.bottom,
      "with the keyboard gone the picture is back in its place");

    // On its side the picture takes the whole height.
    await page.send("Emulation.setDeviceMetricsOverride",
      { width: phone.height, height: phone.width, deviceScaleFactor: 1, mobile: true });
    await page.evaluate("window.keyboard(null)");
    await page.waitFor("the picture fitted to landscape", async () =>
      Math.abs((await pictureBox(page)).height - phone.width) <= 1, patience).catch(() => {});
    box = await pictureBox(page);
    check(Math.abs(box.height - phone.width) <= 1 && box.top <= 0.5,
      `the picture takes the whole height in landscape (${box.height} of ${phone.width})`);
    await shot(page, "phone-landscape.png");
    await zoomed(browser, server.url);
  } finally {
    await browser.close();
    server.close();
  }
}

runChecks(main, 4 * patience);

// A small client of Chromium's DevTools protocol, over the pipe that
// --remote-debugging-pipe opens (fd 3 to the browser, fd 4 from it; each
// message JSON ended by a NUL byte): no WebSocket and no package needed.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// Chromium from ZORV_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.ZORV_CHROMIUM) {
    return fs.existsSync(process.env.ZORV_CHROMIUM) ? process.env.ZORV_CHROMIUM : null;
  }
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0 && found.stdout.trim()) {
      return found.stdout.trim();
    }
  }
  return null;
}

export class Browser {
  static async launch(chromium, { width = 1000, height = 700 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zorv-chromium-"));
    const args = [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-extensions", "--disable-default-apps", "--mute-audio", "--disable-dev-shm-usage",
      "--remote-debugging-pipe", `--user-data-dir=${profile}`,
      `--window-size=${width},${height}`,
    ];
    // Chromium's sandbox will not start as root; users never need this.
    if (process.getuid?.() === 0) {
      args.push("--no-sandbox");
    }
    args.push("about:blank");
    const child = spawn(chromium, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    await browser.send("Target.setDiscoverTargets", { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = "";
    this.exited = false;
    let buffered = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString("utf8")));
        buffered = buffered.subarray(end + 1);
      }
    });
    child.stderr.on("data", (chunk) => {
      this.stderr = (this.stderr + chunk.toString()).slice(-4000);
    });
    child.on("exit", () => {
      this.exited = true;
      for (const { reject } of this.waiting.values()) {
        reject(new Error("chromium exited:\n" + this.stderr));
      }
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const w = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!w) {
        return;
      }
      if (message.error) {
        w.reject(new Error(`${w.method}: ${message.error.message}`));
      } else {
        w.resolve(message.result);
      }
      return;
    }
    for (const l of this.listeners) {
      if (l.method === message.method && (!l.sessionId || l.sessionId === message.sessionId)) {
        l.handler(message.params);
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.exited) {
      return Promise.reject(new Error("chromium exited:\n" + this.stderr));
    }
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) {
      message.sessionId = sessionId;
    }
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  on(method, handler, sessionId = undefined) {
    this.listeners.push({ method, handler, sessionId });
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    return page;
  }

  async close() {
    if (!this.exited) {
      const gone = new Promise((resolve) => this.child.on("exit", resolve));
      this.send("Browser.close").catch(() => {});
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
      await gone;
      clearTimeout(timer);
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  on(method, handler) {
    this.browser.on(method, handler, this.sessionId);
  }

  // Loads `url` and waits for its load event: the page's own, not that of
  // the blank page a new target starts with, which on a loaded machine can
  // come after the navigation has begun.
  async navigate(url, timeoutMs = 60000) {
    const loaded = new Promise((resolve) => this.on("Page.loadEventFired", resolve));
    await this.send("Page.navigate", { url });
    await loaded;
    await this.waitFor(`the load of ${url}`, () => this.evaluate(
      `location.href === ${JSON.stringify(url)} && document.readyState === "complete"`), timeoutMs);
  }

  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate",
      { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? "threw"}`);
    }
    return r.result.value;
  }

  // Polls `check` (an async function) until it gives a true value.
  async waitFor(what, check, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await check();
      if (value) {
        return value;
      }
      if (Date.now() > until) {
        throw new Error(`timed out waiting for ${what}`);
      }
      await sleep(50);
    }
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  // One key pressed and released, as the keyboard sends it.
  async key({ key, code, keyCode, text = undefined, modifiers = 0 }) {
    const common = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode,
                     modifiers };
    await this.send("Input.dispatchKeyEvent",
      { type: text ? "keyDown" : "rawKeyDown", text, unmodifiedText: text, ...common });
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
  }

  async mouse(type, x, y, buttons = 0) {
    await this.send("Input.dispatchMouseEvent", {
      type, x, y, button: type === "mouseMoved" ? "none" : "left", buttons, clickCount: 1,
    });
  }

  // A touch at (x, y), as a finger gives it.
  async tap(x, y) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  // A left click at (x, y) in the page's CSS pixels.
  async click(x, y) {
    await this.mouse("mouseMoved", x, y);
    await this.mouse("mousePressed", x, y, 1);
    await this.mouse("mouseReleased", x, y, 0);
  }
}

// The DOM key, code and Windows key code of a character typed on a US
// keyboard, with Shift where it needs one.
export function typedKey(ch) {
  const shifted = '~!@#$%^&*()_+{}|:"<>?';
  const plain = "`1234567890-=[]\\;',./";
  const codes = ["Backquote", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
                 "Digit7", "Digit8", "Digit9", "Digit0", "Minus", "Equal", "BracketLeft",
                 "BracketRight", "Backslash", "Semicolon", "Quote", "Comma", "Period", "Slash"];
  const keyCodes = [192, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 189, 187, 219, 221, 220, 186,
                    222, 188, 190, 191];
  const shift = 8;
  if (/[a-z]/.test(ch)) {
    return { key: ch, code: "Key" + ch.toUpperCase(), keyCode: ch.toUpperCase().charCodeAt(0), text: ch };
  }
  if (/[A-Z]/.test(ch)) {
    return { key: ch, code: "Key" + ch, keyCode: ch.charCodeAt(0), text: ch, modifiers: shift };
  }
  if (ch === " ") {
    return { key: " ", code: "Space", keyCode: 32, text: " " };
  }
  let i = plain.indexOf(ch);
  if (i >= 0) {
    return { key: ch, code: codes[i], keyCode: keyCodes[i], text: ch };
  }
  i = shifted.indexOf(ch);
  if (i >= 0) {
    return { key: ch, code: codes[i], keyCode: keyCodes[i], text: ch, modifiers: shift };
  }
  throw new Error(`no key types ${JSON.stringify(ch)}`);
}

export const namedKeys = {
  Enter: { key: "Enter", code: "Enter", keyCode: 13, text: "\r" },
  ArrowDown: { key: "ArrowDown", code: "ArrowDown", keyCode: 40 },
  ArrowUp: { key: "ArrowUp", code: "ArrowUp", keyCode: 38 },
  Tab: { key: "Tab", code: "Tab", keyCode: 9 },
  Backspace: { key: "Backspace", code: "Backspace", keyCode: 8 },
};

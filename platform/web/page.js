// The page around the web machine, bundled in front of zorvapp.js. It owns
// what the browser gives and shows: the canvas, the keyboard and pointer
// events (queued here, taken by the machine at its safe points), the rest
// the machine's waits take, the "leave" control, and the application file:
// kept in the browser's storage as its answers come, offered as a download
// when the program ends.
Module.page = (function () {
  "use strict";

  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d", { alpha: false });
  const statusText = document.getElementById("status");
  const leaveButton = document.getElementById("leave");
  const downloadLink = document.getElementById("download");
  const keptList = document.getElementById("kept");

  // The program's working directory in the in-memory file system.
  const directory = "/applicant";
  const applicationName = /^..-ZORV\.APP$/;
  const storageKey = "zorvapp.applications";

  // Event kinds and modifier bits, as the machine reads them (web_backend.cpp).
  const Kind = { KeyDown: 1, KeyUp: 2, Pointer: 3, Blur: 4, Leave: 5 };
  const Mod = { Shift: 0x01, Ctrl: 0x02, Alt: 0x04, AltGraph: 0x08,
                CapsLock: 0x10, NumLock: 0x20, ScrollLock: 0x40 };

  const queue = [];
  let wake = null;
  let running = true;
  // What the page has shown, for a look from outside (tests, measurements).
  const state = { firstFrameMs: null, frames: 0, exitStatus: null };

  function push(event) {
    if (!running) {
      return;
    }
    queue.push(event);
    if (wake) {
      wake();
    }
  }

  // --- The picture: a 4:3 box as large as the window allows.
  function fit() {
    const box = canvas.parentElement.getBoundingClientRect();
    let width = box.width;
    let height = (width * 3) / 4;
    if (height > box.height) {
      height = box.height;
      width = (height * 4) / 3;
    }
    canvas.style.width = Math.floor(width) + "px";
    canvas.style.height = Math.floor(height) + "px";
  }
  // Whatever changes the room left for it (the window, the list of kept
  // applications, a status line that wraps), the picture follows.
  if (window.ResizeObserver) {
    new ResizeObserver(fit).observe(canvas.parentElement);
  } else {
    window.addEventListener("resize", fit);
  }
  fit();

  function show(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const image = new ImageData(
      new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), width, height);
    context.putImageData(image, 0, 0);
    if (state.firstFrameMs === null) {
      state.firstFrameMs = performance.now();
      statusText.textContent = "";
    }
    state.frames++;
  }

  // After the end the picture stays; what blinks in it goes on blinking
  // through the phases the machine left (one every 8 refreshes at 70 Hz,
  // the cursor's blink; the characters' take two of them).
  const phases = [];
  const phaseMs = (8 * 1000) / 70;
  function keepPhase(pixels, width, height) {
    phases.push({ pixels, width, height });
  }
  function blinkOn() {
    if (phases.length < 2) {
      return;
    }
    let phase = 0;
    setInterval(() => {
      phase = (phase + 1) % phases.length;
      const p = phases[phase];
      context.putImageData(new ImageData(new Uint8ClampedArray(p.pixels.buffer), p.width,
                                         p.height), 0, 0);
    }, phaseMs);
  }

  // --- Keyboard: every key goes to the PC (the browser keeps none of Tab,
  // Backspace, the cursor keys, Page Up/Down or the F-keys), except the
  // system's own (with Meta) and the zoom keys.
  function modifiers(e) {
    const held = (name) => (e.getModifierState ? e.getModifierState(name) : false);
    return (e.shiftKey ? Mod.Shift : 0) | (e.ctrlKey ? Mod.Ctrl : 0) | (e.altKey ? Mod.Alt : 0) |
      (held("AltGraph") ? Mod.AltGraph : 0) | (held("CapsLock") ? Mod.CapsLock : 0) |
      (held("NumLock") ? Mod.NumLock : 0) | (held("ScrollLock") ? Mod.ScrollLock : 0);
  }
  function browserKeeps(e) {
    return e.metaKey || (e.ctrlKey && ["-", "=", "+", "0"].includes(e.key));
  }
  function onKey(kind) {
    return (e) => {
      // An on-screen keyboard's keys often come without a key of their
      // own: what they type arrives as text (below).
      const typedAsText = e.isComposing || e.key === "Unidentified" || e.key === "Process";
      if (!running || browserKeeps(e) || typedAsText) {
        return;
      }
      push({ kind, code: e.code, key: e.key, modifiers: modifiers(e) });
      e.preventDefault();
    };
  }
  window.addEventListener("keydown", onKey(Kind.KeyDown));
  window.addEventListener("keyup", onKey(Kind.KeyUp));
  window.addEventListener("blur", () => push({ kind: Kind.Blur }));

  // --- Typing without a keyboard (a phone's, a tablet's): a touch on the
  // picture focuses a hidden text field, which brings up the on-screen
  // keyboard; what it types comes as text, each character a key. The field
  // always holds one space, so that a Backspace has something to delete.
  const typing = document.getElementById("typing");
  const held = " ";
  typing.value = held;
  function pressKey(key) {
    push({ kind: Kind.KeyDown, code: "", key, modifiers: 0 });
    push({ kind: Kind.KeyUp, code: "", key, modifiers: 0 });
  }
  typing.addEventListener("beforeinput", (e) => {
    if (e.inputType === "deleteContentBackward" && e.cancelable) {
      pressKey("Backspace");
      e.preventDefault();
    }
  });
  typing.addEventListener("input", () => {
    const text = typing.value;
    if (text.length < held.length) {
      pressKey("Backspace");
    } else {
      for (const ch of text.slice(held.length)) {
        pressKey(ch);
      }
    }
    typing.value = held;
  });

  // --- Pointer: over the picture, in the picture's own pixels; the buttons
  // as the PS/2 mouse reports them (bit 0 left, 1 right, 2 middle).
  function onPointer(e) {
    const r = canvas.getBoundingClientRect();
    const x = ((e.clientX - r.left) * canvas.width) / r.width;
    const y = ((e.clientY - r.top) * canvas.height) / r.height;
    if (e.type === "pointerdown") {
      canvas.setPointerCapture(e.pointerId);
      if (e.pointerType !== "mouse") {
        typing.focus({ preventScroll: true });
      }
    }
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) {
      if (e.type === "pointermove") {
        return;
      }
    }
    push({ kind: Kind.Pointer, x: Math.floor(x), y: Math.floor(y), buttons: e.buttons & 7,
           modifiers: modifiers(e) });
    e.preventDefault();
  }
  for (const type of ["pointermove", "pointerdown", "pointerup"]) {
    canvas.addEventListener(type, onPointer);
  }
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // --- The break path: Ctrl+C is a key like any other here.
  leaveButton.addEventListener("mousedown", (e) => e.preventDefault());
  leaveButton.addEventListener("click", () => {
    push({ kind: Kind.Leave });
    leaveButton.blur();
  });

  // --- The machine's rest: until `ms` has passed (negative: no limit) or,
  // with `wakeOnInput`, an event has come.
  function rest(ms, wakeOnInput) {
    keepAnswers(false);
    return new Promise((resolve) => {
      if (wakeOnInput && queue.length) {
        resolve();
        return;
      }
      let timer = 0;
      const done = () => {
        if (timer) {
          clearTimeout(timer);
        }
        wake = null;
        resolve();
      };
      if (ms >= 0) {
        timer = setTimeout(done, ms);
      }
      if (wakeOnInput) {
        wake = done;
      }
    });
  }

  let bellContext = null;
  function bell() {
    try {
      bellContext = bellContext || new AudioContext();
      const tone = bellContext.createOscillator();
      const level = bellContext.createGain();
      tone.type = "square";
      tone.frequency.value = 800;
      level.gain.value = 0.05;
      tone.connect(level).connect(bellContext.destination);
      tone.start();
      tone.stop(bellContext.currentTime + 0.1);
    } catch (e) {
      // No sound here: the bell is not heard.
    }
  }

  // --- The application file, in the browser's storage under its name: the
  // bytes as the program wrote them (CR LF, code page 437), base64.
  function stored() {
    try {
      return JSON.parse(localStorage.getItem(storageKey)) || {};
    } catch (e) {
      return {};
    }
  }
  function store(all) {
    try {
      localStorage.setItem(storageKey, JSON.stringify(all));
    } catch (e) {
      // Storage full or refused: the download still works.
    }
  }
  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  // The application files the program has written so far.
  function applicationFiles() {
    let names = [];
    try {
      names = FS.readdir(directory).filter((n) => applicationName.test(n));
    } catch (e) {
      return [];
    }
    return names.map((name) => ({ name, bytes: FS.readFile(directory + "/" + name) }));
  }

  const kept = {};
  function keepAnswers(finished) {
    for (const file of applicationFiles()) {
      const data = toBase64(file.bytes);
      if (kept[file.name] === data && !finished) {
        continue;
      }
      kept[file.name] = data;
      const all = stored();
      all[file.name] = { data, finished, saved: new Date().toISOString() };
      store(all);
    }
  }

  function offer(link, name, bytes) {
    if (link.href) {
      URL.revokeObjectURL(link.href);
    }
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
  }

  // Applications kept from an earlier visit (a closed tab, a reload).
  function showKept() {
    keptList.textContent = "";
    const all = stored();
    for (const name of Object.keys(all).sort()) {
      const entry = all[name];
      const row = document.createElement("div");
      row.textContent = (entry.finished ? "Kept from an earlier visit: " :
        "Kept from an earlier visit, not finished: ") + name + " (" + entry.saved + ")";
      const link = document.createElement("a");
      link.textContent = "download";
      offer(link, name, fromBase64(entry.data));
      const forget = document.createElement("button");
      forget.type = "button";
      forget.textContent = "forget";
      forget.addEventListener("click", () => {
        const now = stored();
        delete now[name];
        store(now);
        showKept();
      });
      row.append(" ", link, forget);
      keptList.append(row);
    }
  }
  showKept();

  function ended(status, why) {
    running = false;
    wake = null;
    state.exitStatus = status;
    leaveButton.disabled = true;
    blinkOn();
    const files = applicationFiles();
    keepAnswers(status === 0);
    if (files.length) {
      const file = files[files.length - 1];
      offer(downloadLink, file.name, file.bytes);
      downloadLink.textContent = "download " + file.name;
      downloadLink.hidden = false;
      statusText.textContent = status === 0 ?
        "Your application is ready: pack it with samples of your work and send it." :
        "The program was left before the end; the answers so far are in the file.";
    } else {
      statusText.textContent = "The program has ended.";
    }
    if (why) {
      statusText.textContent = "The program stopped: " + why;
    }
    fit();
  }

  return { show, rest, bell, ended, keepPhase, state,
           hasEvent: () => queue.length > 0,
           takeEvent: () => queue.shift() || null };
})();

window.zorvPage = Module.page.state;
Module.preRun = [function () {
  FS.mkdir("/applicant");
  FS.chdir("/applicant");
}];
Module.onExit = (status) => Module.page.ended(status);
Module.onAbort = (why) => Module.page.ended(-1, String(why));
Module.print = () => {};

// The page around the web machine, bundled in front of zorvapp.js after
// page_screen_text.js and page_kept.js. It owns what the browser gives and
// shows: the canvas, the keyboard and pointer events (queued here, taken by
// the machine at its safe points), the rest the machine's waits take, the
// "leave" control, and the application file: kept in the browser's storage
// as its answers come, offered as a download when the program ends.
Module.page = (function () {
  "use strict";

  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d", { alpha: false });
  const screenBox = document.getElementById("screen");
  const statusText = document.getElementById("status");
  const keepWarning = document.getElementById("keep-warning");
  const leaveButton = document.getElementById("leave");
  const downloadLink = document.getElementById("download");
  const keptList = document.getElementById("kept");
  const screenText = Module.screenText;

  // The program's working directory in the in-memory file system.
  const directory = "/applicant";
  const applicationName = /^..-ZORV\.APP$/;

  // Event kinds and modifier bits, as the machine reads them (web_backend.cpp).
  const Kind = { KeyDown: 1, KeyUp: 2, Pointer: 3, Blur: 4, Leave: 5 };
  const Mod = { Shift: 0x01, Ctrl: 0x02, Alt: 0x04, AltGraph: 0x08,
                CapsLock: 0x10, NumLock: 0x20, ScrollLock: 0x40 };
  // The text screen: 80 x 25 cells of 9 x 16 dots.
  const textRows = 25, cellWidth = 9;

  const queue = [];
  // Where the machine reads how many events are queued, in its memory
  // (0: not yet told), so that its safe points look there and do not call
  // out to the page for every look.
  let queuedAt = 0;
  const countQueued = () => {
    if (queuedAt) {
      HEAP32[queuedAt >> 2] = queue.length;
    }
  };
  let wake = null;
  let running = true;
  // What the page has shown, for a look from outside (tests, measurements):
  // the frames and the rests, and for each key the time from its event to
  // the first frame after it.
  const state = { firstFrameMs: null, frames: 0, rests: 0, exitStatus: null, inputMs: null,
                  inputToFrameMs: [], screen: screenText.snapshot };

  function push(event) {
    if (!running) {
      return;
    }
    queue.push(event);
    countQueued();
    if (state.inputMs === null && event.kind === Kind.KeyDown) {
      state.inputMs = event.at || performance.now();
    }
    if (wake) {
      wake();
    }
  }

  // --- The picture: a 4:3 box as large as the room allows (the whole width
  // in portrait, the whole height in landscape on a phone), at the top.
  function fit() {
    const box = screenBox.getBoundingClientRect();
    let width = box.width;
    let height = (width * 3) / 4;
    if (height > box.height) {
      height = box.height;
      width = (height * 4) / 3;
    }
    canvas.style.width = Math.floor(width) + "px";
    canvas.style.height = Math.floor(height) + "px";
    keepCursorInView();
  }
  // Whatever changes the room left for it (the window, the list of kept
  // applications, a status line that wraps), the picture follows.
  if (window.ResizeObserver) {
    new ResizeObserver(fit).observe(screenBox);
  } else {
    window.addEventListener("resize", fit);
  }

  // With an on-screen keyboard up, the visual viewport is what is left
  // above it: the picture is lifted so that the row of the cursor (the
  // field being typed) stays in it, with the row under it.
  let lifted = 0;
  function keepCursorInView() {
    const view = window.visualViewport;
    const row = screenText.cursorRow();
    let lift = 0;
    // (A pinch zoom makes the view smaller too: then the visitor moves it.)
    const keyboardUp = view && view.scale <= 1 && view.offsetTop + view.height < window.innerHeight;
    if (keyboardUp && row) {
      const r = canvas.getBoundingClientRect();
      const rowHeight = r.height / textRows;
      const top = r.top + lifted + (row - 1) * rowHeight;
      const bottom = top + 2 * rowHeight;
      const visibleBottom = view.offsetTop + view.height;
      if (bottom > visibleBottom) {
        lift = Math.min(bottom - visibleBottom, Math.max(0, top - view.offsetTop));
      }
    }
    if (lift !== lifted) {
      lifted = lift;
      screenBox.style.transform = lift ? `translateY(${-lift}px)` : "";
    }
  }
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", keepCursorInView);
    window.visualViewport.addEventListener("scroll", keepCursorInView);
  }
  screenText.followCursor(keepCursorInView);
  fit();

  // --- The few words on what the page is: a visitor can hide them, and
  // bring them back; the page remembers which.
  const about = document.getElementById("about");
  const showAbout = document.getElementById("show-about");
  const aboutKey = "zorvapp.about";
  function showAboutText(shown, remember) {
    about.hidden = !shown;
    showAbout.hidden = shown;
    showAbout.setAttribute("aria-expanded", String(shown));
    if (remember) {
      try {
        localStorage.setItem(aboutKey, shown ? "shown" : "hidden");
      } catch (e) {
        // Not remembered: the words come back at the next visit.
      }
    }
  }
  showAboutText(localStorage.getItem(aboutKey) !== "hidden", false);
  document.getElementById("hide-about").addEventListener("click", () => {
    showAboutText(false, true);
    showAbout.focus();
  });
  showAbout.addEventListener("click", () => showAboutText(true, true));
  document.getElementById("click-word").textContent = screenText.clickWord;

  // The picture: the program's pixels at `rgba` in its memory (width x
  // height), of which the rectangle (x, y, w, h) is new; only that is put
  // into the canvas. The whole picture goes from a view of the pixels, made
  // again only when they move (the memory grown, another mode); a part of
  // it is copied into an image of its own size first (kept while the size
  // stays, as the spinner's cell does): the browser then takes only that
  // part, where from a view of the whole it handles the whole at every frame.
  let image = null, imageOf = null, part = null, partWords = null;
  function show(rgba, width, height, x, y, w, h) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      [x, y, w, h] = [0, 0, width, height];
    }
    if (w === width && h === height) {
      if (!image || imageOf.buffer !== HEAPU8.buffer || imageOf.rgba !== rgba ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                              width, height);
        imageOf = { buffer: HEAPU8.buffer, rgba };
      }
      context.putImageData(image, 0, 0);
    } else {
      if (!part || part.width !== w || part.height !== h) {
        part = new ImageData(w, h);
        partWords = new Uint32Array(part.data.buffer);
      }
      for (let row = 0, from = (rgba >> 2) + y * width + x, to = 0; row < h;
           ++row, from += width - w) {
        for (let column = 0; column < w; ++column) {
          partWords[to++] = HEAPU32[from++];
        }
      }
      context.putImageData(part, x, y);
    }
    if (state.firstFrameMs === null) {
      state.firstFrameMs = performance.now();
      statusText.textContent = "";
    }
    if (state.inputMs !== null) {
      state.inputToFrameMs.push(performance.now() - state.inputMs);
      state.inputMs = null;
    }
    state.frames++;
  }

  // After the end the picture stays; what blinks in it goes on blinking
  // through the phases the machine left (one every 8 refreshes at 70 Hz,
  // the cursor's blink; the characters' take two of them).
  const phases = [];
  const phaseMs = (8 * 1000) / 70;
  function keepPhase(pixels, width, height) {
    phases.push(new ImageData(new Uint8ClampedArray(pixels.buffer), width, height));
  }
  function blinkOn() {
    if (phases.length < 2) {
      return;
    }
    let phase = 0;
    setInterval(() => {
      phase = (phase + 1) % phases.length;
      context.putImageData(phases[phase], 0, 0);
    }, phaseMs);
  }

  // --- Keyboard. While the picture has the focus the PC gets every key the
  // program can read: characters, Enter, Backspace, Tab, Escape, the cursor
  // block, Page Up and Down. The browser keeps its own: anything with Ctrl,
  // Alt or Meta (reload, close, new tab, the address bar, developer tools,
  // zoom), the F-keys (the program reads none: F5, F11, F12 work as ever)
  // and Shift+Tab, which takes the focus out of the picture. Ctrl+Enter and
  // Ctrl+Backspace, which the browser does not use, are the PC's (a line
  // feed, a delete). Alt+L is "leave".
  function modifiers(e) {
    const held = (name) => (e.getModifierState ? e.getModifierState(name) : false);
    return (e.shiftKey ? Mod.Shift : 0) | (e.ctrlKey ? Mod.Ctrl : 0) | (e.altKey ? Mod.Alt : 0) |
      (held("AltGraph") ? Mod.AltGraph : 0) | (held("CapsLock") ? Mod.CapsLock : 0) |
      (held("NumLock") ? Mod.NumLock : 0) | (held("ScrollLock") ? Mod.ScrollLock : 0);
  }
  const modifierKeys = ["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
                        "ScrollLock"];
  function browserKeeps(e) {
    if (e.metaKey || /^F\d+$/.test(e.key) || (e.key === "Tab" && e.shiftKey)) {
      return true;
    }
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    if ((e.ctrlKey || e.altKey) && !altGraph) {
      return !(e.ctrlKey && !e.altKey && (e.key === "Enter" || e.key === "Backspace"));
    }
    return false;
  }
  const isLeaveKey = (e) => e.altKey && !e.ctrlKey && !e.metaKey && e.code === "KeyL";
  // Keys go to the PC while the focus is on the picture (or nowhere in
  // particular); on the page's own controls they are the controls'.
  const pictureHasFocus = () => [canvas, typing, document.body, null].includes(
    document.activeElement);

  function onKey(kind) {
    return (e) => {
      if (!running) {
        return;
      }
      if (isLeaveKey(e)) {
        if (kind === Kind.KeyDown && !e.repeat) {
          leave();
        }
        e.preventDefault();
        return;
      }
      // An on-screen keyboard's keys often come without a key of their
      // own: what they type arrives as text (below).
      const typedAsText = e.isComposing || e.key === "Unidentified" || e.key === "Process";
      if (!pictureHasFocus() || typedAsText) {
        return;
      }
      // The modifiers alone: the PC's shift flags follow them, and the
      // browser keeps them for its own combinations.
      if (modifierKeys.includes(e.key)) {
        push({ kind, code: e.code, key: e.key, modifiers: modifiers(e) });
        return;
      }
      if (browserKeeps(e)) {
        return;
      }
      if (kind === Kind.KeyDown && !refuse([e.key])) {
        typingGoesOn();
        push({ kind, code: e.code, key: e.key, modifiers: modifiers(e), at: e.timeStamp });
      } else if (kind === Kind.KeyUp) {
        push({ kind, code: e.code, key: e.key, modifiers: modifiers(e) });
      }
      e.preventDefault();
    };
  }
  window.addEventListener("keydown", onKey(Kind.KeyDown));
  window.addEventListener("keyup", onKey(Kind.KeyUp));
  window.addEventListener("blur", () => push({ kind: Kind.Blur }));

  // A line about what was typed (characters refused, a paste cut short)
  // stands until typing goes on.
  let typingNote = false;
  function noteOnTyping(words) {
    statusText.textContent = words;
    screenText.say(words);
    typingNote = true;
  }
  function typingGoesOn() {
    if (typingNote) {
      typingNote = false;
      statusText.textContent = "";
    }
  }

  // Characters the PC's code page lacks are refused in words, not dropped
  // without a trace: every one of them named, in one line.
  const lacks = (ch) => Array.from(ch).length === 1 && screenText.pcByte(ch) < 0;
  function refusedWords(chars) {
    const names = [...new Set(chars)].map((ch) => `"${ch}"`);
    const list = names.length > 1 ? names.slice(0, -1).join(", ") + " and " + names.at(-1) :
      names[0];
    return `${list} cannot be typed here: the PC's character set (code page 437) has no such ` +
      "character.";
  }
  // Answers whether `keys` held a character the PC cannot take, and says so.
  function refuse(keys) {
    const refused = keys.map((k) => k.normalize("NFC")).filter(lacks);
    if (refused.length) {
      noteOnTyping(refusedWords(refused));
    }
    return refused.length > 0;
  }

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
  typing.addEventListener("input", (e) => {
    const text = typing.value;
    typing.value = held;
    if (text.length < held.length) {
      pressKey("Backspace");
      return;
    }
    const typed = text.slice(held.length);
    if (e.inputType === "insertFromPaste" || e.inputType === "insertFromDrop") {
      paste(typed);
      return;
    }
    const chars = Array.from(typed.normalize("NFC"));
    const taken = chars.filter((ch) => !lacks(ch));
    if (!refuse(chars) && taken.length) {
      typingGoesOn();
    }
    for (const ch of taken) {
      pressKey(ch);
    }
  });

  // --- A paste is typed, as a terminal's bracketed paste is: its first
  // line into the field being typed, as much of it as the field takes, and
  // Enter if a line end follows (CR LF, CR or LF); Tab is Tab, other
  // control characters are left out. The rest is dropped, and one line
  // says so, so that a long paste costs no more than the field's own
  // length in keys.
  const tabWord = 5; // Tab types the group's word and "!" where it fits
  const countChars = (text) => {
    let n = 0;
    for (const ch of text) {
      n += ch === "\r" || ch === "\n" ? 0 : 1;
    }
    return n;
  };
  function paste(text) {
    const field = screenText.typing();
    if (!field) {
      noteOnTyping("A paste goes into a field of the form: there is none here.");
      return;
    }
    const end = /\r\n|\r|\n/.exec(text);
    const line = end ? text.slice(0, end.index) : text;
    let room = field.room, taken = 0, left = end ? countChars(text.slice(end.index)) : 0;
    const refused = [];
    for (const ch of line.normalize("NFC")) {
      const cost = ch !== "\t" ? 1 : field.phone || room < tabWord ? 1 : tabWord;
      if (ch !== "\t" && (ch < " " || ch === "\x7f")) {
        continue; // a control character: not typed text
      } else if (lacks(ch)) {
        refused.push(ch);
      } else if (room <= 0) {
        ++left;
      } else {
        room -= cost;
        ++taken;
        pressKey(ch === "\t" ? "Tab" : ch);
      }
    }
    if (end) {
      pressKey("Enter");
    }
    const words = [];
    if (left > 0) {
      words.push(`Pasted ${taken} of ${(taken + left).toLocaleString("en")} characters into ` +
                 `the ${field.label} field; the rest did not fit and was left out.`);
    }
    if (refused.length) {
      words.push(refusedWords(refused));
    }
    if (words.length) {
      noteOnTyping(words.join(" "));
    } else if (taken) {
      typingGoesOn();
    }
  }
  window.addEventListener("paste", (e) => {
    if (!running || !pictureHasFocus()) {
      return;
    }
    e.preventDefault();
    paste(e.clipboardData ? e.clipboardData.getData("text/plain") : "");
  });

  // --- Pointer: over the picture, in the picture's own pixels; the buttons
  // as the PS/2 mouse reports them (bit 0 left, 1 right, 2 middle). A finger
  // on a menu entry's row chooses the entry wherever on the row it lands, as
  // the mouse does over the entry's own columns.
  function onPointer(e) {
    const r = canvas.getBoundingClientRect();
    let x = ((e.clientX - r.left) * canvas.width) / r.width;
    const y = ((e.clientY - r.top) * canvas.height) / r.height;
    if (e.type === "pointerdown") {
      canvas.setPointerCapture(e.pointerId);
      if (e.pointerType === "mouse") {
        canvas.focus({ preventScroll: true });
      } else {
        typing.focus({ preventScroll: true });
      }
    }
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) {
      if (e.type === "pointermove") {
        return;
      }
    }
    const cellHeight = canvas.height / textRows;
    if (e.pointerType !== "mouse" && screenText.menuRowAt(Math.floor(y / cellHeight) + 1)) {
      x = (screenText.menuColumn - 1 + screenText.menuWidth / 2) * cellWidth;
    }
    push({ kind: Kind.Pointer, x: Math.floor(x), y: Math.floor(y), buttons: e.buttons & 7,
           modifiers: modifiers(e) });
    e.preventDefault();
  }
  for (const type of ["pointermove", "pointerdown", "pointerup"]) {
    canvas.addEventListener(type, onPointer);
  }
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // --- The break path: "leave", its button or Alt+L, is Ctrl+Break.
  let left = false;
  function leave() {
    if (!running) {
      return;
    }
    left = true;
    push({ kind: Kind.Leave });
    screenText.say("Leaving: the program ends here, with the answers so far in the file.");
  }
  leaveButton.addEventListener("mousedown", (e) => e.preventDefault());
  leaveButton.addEventListener("click", () => {
    leave();
    canvas.focus({ preventScroll: true });
  });

  // --- The machine's rest: until `ms` has passed (negative: no limit) or,
  // with `wakeOnInput`, an event has come; then the program is resumed
  // (`wakeUp`, from page_imports.js), once. The browser's timers count
  // whole milliseconds: the time is rounded up, so that the rest is never
  // cut short and followed by a second one for the remainder.
  //
  // A rest `forFrame` ends at the page's next animation frame, which is
  // when a frame drawn is shown. While the page is shown it is the
  // animation frame alone, with no timer beside it (one a frame would cost
  // as much again); the browser shows none while the page is hidden, so
  // then the time limit holds, and a frame's rest under way when the page
  // is hidden ends at once.
  //
  // A rest comes once a display interval while something moves on the
  // screen, so it makes nothing new: the timer's and the animation frame's
  // callbacks are the same functions every time, and the rest under way is
  // in these few variables.
  let restWakeUp = null, restTimer = 0, restFrame = 0;
  let pageHidden = document.visibilityState === "hidden";
  function endRest() {
    if (restTimer) {
      clearTimeout(restTimer);
      restTimer = 0;
    }
    if (restFrame) {
      cancelAnimationFrame(restFrame);
      restFrame = 0;
    }
    wake = null;
    const wakeUp = restWakeUp;
    restWakeUp = null;
    return wakeUp;
  }
  // The runtime's own way back into the program (a return from main, or an
  // exit, ends the runtime there: static destructors run, the page is told
  // the status).
  const resume = (wakeUp) => callUserCallback(wakeUp);
  // Ended by the time or by the animation frame: nothing else is under way
  // in this turn of the browser, and the program goes on at once.
  function restOver() {
    restTimer = 0;
    restFrame = 0;
    resume(endRest());
  }
  // Ended by an event: the program goes on once the event's handler is
  // done (a paste pushes all its keys first).
  function restWoken() {
    const wakeUp = endRest();
    queueMicrotask(() => resume(wakeUp));
  }
  function rest(ms, wakeOnInput, forFrame, wakeUp) {
    state.rests++;
    if (looksLeft > 0) {
      --looksLeft;
      keepAnswers(false);
    }
    restWakeUp = wakeUp;
    // The program never goes on before it has given the page its turn.
    if (wakeOnInput && queue.length) {
      restWoken();
      return;
    }
    const byFrame = forFrame && !pageHidden;
    if (ms >= 0 && !byFrame) {
      restTimer = setTimeout(restOver, Math.ceil(ms));
    }
    if (byFrame) {
      restFrame = requestAnimationFrame(restOver);
    }
    if (wakeOnInput) {
      wake = restWoken;
    }
  }
  document.addEventListener("visibilitychange", () => {
    pageHidden = document.visibilityState === "hidden";
    if (pageHidden && restFrame) {
      restWoken();
    }
  });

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

  // --- The application file: the one the program has written last, kept in
  // the browser's storage as it grows (page_kept.js). It changes only in
  // answer to input: it is looked at in the rests that follow an event (as
  // many as the keys the PC may hold take to be read), so at rest, the
  // spinner turning or not, nothing is looked at.
  const looksAfterInput = 64;
  let looksLeft = 0;
  function applicationFile() {
    let latest = null;
    try {
      for (const name of FS.readdir(directory).filter((n) => applicationName.test(n))) {
        const path = directory + "/" + name;
        const stat = FS.stat(path);
        const time = stat.mtime.getTime();
        if (!latest || time >= latest.time) {
          latest = { name, path, time, size: stat.size };
        }
      }
    } catch (e) {
      return null;
    }
    return latest;
  }
  const sameFile = (a, b) => a && b && a.path === b.path && a.time === b.time && a.size === b.size;
  // With `withField`, the copy kept holds the field being typed as well,
  // after its label, as the program's own exit keeps it: for a page that
  // is hidden or unloaded, which may be the last the page does.
  let looked = null, lookedFinished = false;
  function keepAnswers(finished, withField = false) {
    const file = applicationFile();
    if (!file || (!withField && finished === lookedFinished && sameFile(file, looked))) {
      return file;
    }
    // (A copy with the field in it is replaced at the next look.)
    looked = withField ? null : file;
    lookedFinished = finished;
    file.bytes = FS.readFile(file.path);
    let bytes = file.bytes;
    const field = withField && screenText.typing();
    if (field && field.bytes.length) {
      bytes = new Uint8Array(file.bytes.length + field.bytes.length);
      bytes.set(file.bytes);
      bytes.set(field.bytes, file.bytes.length);
    }
    keptOrOffered(file.name, bytes, Module.kept.keep(file.name, bytes, finished));
    return file;
  }
  // When the browser cannot keep the application (its storage full or
  // refused), the run goes on in memory, the page says so, and the file is
  // offered for download at once, as it grows.
  const keepWarningWords =
    "this browser cannot keep your application; download it before you leave";
  function keptOrOffered(name, bytes, kept) {
    if (kept) {
      keepWarning.hidden = true;
      return;
    }
    offerDownload(name, bytes);
    if (keepWarning.hidden) {
      keepWarning.hidden = false;
      keepWarning.textContent = keepWarningWords.charAt(0).toUpperCase() +
        keepWarningWords.slice(1) + ".";
      screenText.say(keepWarning.textContent, true);
    }
  }
  function offerDownload(name, bytes) {
    Module.kept.offer(downloadLink, name, bytes);
    downloadLink.textContent = "download " + name;
    downloadLink.hidden = false;
  }
  Module.kept.show(keptList);
  // A page hidden (another tab, the phone's home screen) may never be
  // shown again, and an unloaded one is gone: keep what is typed now.
  // (After the end the kept copy is final.)
  const keepOnHide = () => running && keepAnswers(false, true);
  window.addEventListener("pagehide", keepOnHide);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      keepOnHide();
    }
  });

  function ended(status, why) {
    running = false;
    wake = null;
    state.exitStatus = status;
    leaveButton.disabled = true;
    blinkOn();
    looked = null;
    const file = keepAnswers(status === 0);
    if (file) {
      offerDownload(file.name, file.bytes);
      statusText.textContent = status === 0 ?
        "Your application is ready: pack it with samples of your work and send it." :
        "The program was left before the end; the answers so far are in the file.";
    } else {
      statusText.textContent = "The program has ended.";
    }
    if (why) {
      statusText.textContent = "The program stopped: " + why;
    }
    // The run's end is the last thing said: after "leave", that the run was
    // left (the form on the screen is not read out again); otherwise the
    // closing screen's words with the page's.
    screenText.sayLast(left ? statusText.textContent :
      `${screenText.words()} ${statusText.textContent}`.trim());
    fit();
  }

  canvas.focus({ preventScroll: true });

  return { show, rest, bell, ended, keepPhase, state,
           screenText: screenText.update, codePage: screenText.codePage,
           countQueuedAt: (address) => {
             queuedAt = address;
             countQueued();
           },
           takeEvent: () => {
             if (!queue.length) {
               return null;
             }
             looksLeft = looksAfterInput;
             const event = queue.shift();
             countQueued();
             return event;
           } };
})();

window.zorvPage = Module.page.state;
Module.preRun = [function () {
  FS.mkdir("/applicant");
  FS.chdir("/applicant");
}];
Module.onExit = (status) => Module.page.ended(status);
Module.onAbort = (why) => Module.page.ended(-1, String(why));
Module.print = () => {};

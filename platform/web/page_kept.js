// The applications kept in the browser's storage: each run of the program
// its own entry, under a key of its own made from the time it began, so a
// later run or a second tab never replaces one that is kept (and no tab
// rewrites another's entry: each writes only its own key). The bytes are the
// file's as the program wrote them (CR LF, code page 437), in base64.
Module.kept = (function () {
  "use strict";

  const prefix = "zorvapp.run.";
  // Where earlier versions of the page kept the applications, by file name.
  const oldKey = "zorvapp.applications";

  const began = new Date();
  const key = prefix + began.toISOString() + "." + Math.random().toString(36).slice(2, 8);

  function read(name) {
    try {
      return JSON.parse(localStorage.getItem(name));
    } catch (e) {
      return null;
    }
  }
  function write(name, entry) {
    try {
      localStorage.setItem(name, JSON.stringify(entry));
      return true;
    } catch (e) {
      // Storage full or refused: the download still works.
      return false;
    }
  }

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  // This run's file, as it is now.
  let keptData = null, keptFinished = false;
  // Answers whether the browser keeps it.
  function keep(name, bytes, finished) {
    const data = toBase64(bytes);
    if (data === keptData && finished === keptFinished) {
      return true;
    }
    if (!write(key, { name, data, finished, began: began.toISOString(),
                      saved: new Date().toISOString() })) {
      return false;
    }
    keptData = data;
    keptFinished = finished;
    return true;
  }

  // The old list, one entry a file name, becomes one entry a run.
  function takeOverOldList() {
    const old = read(oldKey);
    if (!old) {
      return;
    }
    for (const name of Object.keys(old)) {
      const e = old[name];
      const when = e.saved || began.toISOString();
      write(prefix + when + "." + name, { name, data: e.data, finished: e.finished, began: when,
                                          saved: when });
    }
    localStorage.removeItem(oldKey);
  }

  // Every kept run but this one, the oldest first.
  function earlier() {
    takeOverOldList();
    const runs = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const name = localStorage.key(i);
      const entry = name.startsWith(prefix) && name !== key ? read(name) : null;
      if (entry && entry.name && entry.data) {
        runs.push(Object.assign({ key: name }, entry));
      }
    }
    return runs.sort((a, b) => (a.began < b.began ? -1 : a.began > b.began ? 1 : 0));
  }

  // The visitor's own way of writing a date and a time.
  const readable = (iso) => new Date(iso).toLocaleString(undefined,
    { dateStyle: "medium", timeStyle: "short" });

  function offer(link, name, bytes) {
    if (link.href) {
      URL.revokeObjectURL(link.href);
    }
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
  }

  // The list of runs kept from earlier visits, each with its download and a
  // "forget" button.
  function show(list) {
    list.textContent = "";
    for (const run of earlier()) {
      const row = document.createElement("div");
      const when = readable(run.began);
      row.textContent = `Kept from ${when}${run.finished ? "" : ", not finished"}: ${run.name}`;
      const link = document.createElement("a");
      link.textContent = "download";
      link.setAttribute("aria-label", `download ${run.name} of ${when}`);
      offer(link, run.name, fromBase64(run.data));
      const forget = document.createElement("button");
      forget.type = "button";
      forget.textContent = "forget";
      forget.setAttribute("aria-label", `forget ${run.name} of ${when}`);
      forget.addEventListener("click", () => {
        localStorage.removeItem(run.key);
        show(list);
      });
      row.append(" ", link, forget);
      list.append(row);
    }
  }

  return { keep, show, offer, key };
})();

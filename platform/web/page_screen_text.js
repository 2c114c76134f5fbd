// The screen as text, for those who do not see the picture: a mirror of the
// 80 x 25 text screen kept in step with the frames, and a live region that
// says what changed that matters (the highlighted menu entry, the field being
// typed and what is in it, a note under the form, the closing words). It
// reads the screen as the program draws it: the menu's entries at column 54
// of rows 8 to 11, the form's fields as runs of dots between brackets, the
// console cursor standing where the next character of a field goes.
Module.screenText = (function () {
  "use strict";

  const columns = 80, rows = 25;
  // The menu's entries are read from the screen, as the program draws them
  // from its role table: "(" + name, blanks, ")" on each row from row 8 down,
  // quit last.
  const menu = { column: 54, firstRow: 8, width: 21, entries: [] };
  const menuItem = /^\(([a-z]+) *\)$/;
  // The highlight's background (magenta) in the attribute's bits 4 to 6.
  const backgroundShift = 4, backgroundMask = 7, highlightBackground = 5;
  // Typing is said once it pauses, not at every key.
  const typingPauseMs = 400;

  const mirrorRows = [];
  const said = document.getElementById("said");
  const mirror = document.getElementById("mirror");
  for (let row = 0; row < rows; ++row) {
    mirrorRows.push(mirror.appendChild(document.createElement("div")));
  }

  // The code page's glyphs, byte by byte, and the bytes typed characters
  // become (printable ASCII and 80h to FFh; the pictures of the control
  // bytes are not typed).
  let glyphs = [];
  const byteOf = new Map();
  function codePage(text) {
    glyphs = Array.from(text);
    for (let byte = 0x20; byte < 0x7F; ++byte) {
      byteOf.set(String.fromCharCode(byte), byte);
    }
    for (let byte = 0x80; byte < 0xFF; ++byte) {
      byteOf.set(glyphs[byte], byte);
    }
    byteOf.set("\u00A0", 0xFF);
  }
  // The byte the PC stores for a typed character, or -1.
  const pcByte = (ch) => (byteOf.has(ch) ? byteOf.get(ch) : -1);

  let cells = new Uint8Array(0);
  const cursor = { column: 0, row: 0 };
  let text = [];   // the rows' characters, row 0 first
  let onCursorRow = () => {};

  const charAt = (column, row) => text[row - 1][column - 1];
  const attributeAt = (column, row) => cells[((row - 1) * columns + column - 1) * 2 + 1];

  // Drawing characters (boxes, blocks, shades) are pictures, not words: the
  // mirror shows them as blanks.
  const drawing = /[\u2500-\u25FF]/g;
  const plain = (s) => s.replace(drawing, " ").replace(/\s+/g, " ").trim();

  // --- What is said, once. After the run's end only the end's words are
  // said: nothing left running (the typing pause) may speak over them.
  let lastSaid = "";
  let ended = false;
  // Words said `withNext` are not replaced by the next words said: those
  // join them, if they come within a moment.
  const joinWithinMs = 1000;
  let joinUntil = 0;
  function say(words, withNext = false) {
    if (!words || words === lastSaid || ended) {
      return;
    }
    const now = performance.now();
    said.textContent = now < joinUntil ? `${lastSaid} ${words}` : words;
    lastSaid = said.textContent;
    joinUntil = withNext ? now + joinWithinMs : 0;
  }
  function sayLast(words) {
    clearTimeout(typingTimer);
    say(words);
    ended = true;
  }

  // On a touch screen the entries are tapped, not clicked.
  const touch = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
  const clickWord = touch ? "tap" : "click";

  // --- The menu: which entry is highlighted, when the menu is there.
  function menuShown() {
    const entries = [];
    for (let row = menu.firstRow; row <= rows; ++row) {
      const item = menuItem.exec(text[row - 1].substr(menu.column - 1, menu.width));
      if (!item) {
        break;
      }
      entries.push(item[1]);
    }
    menu.entries = entries;
    return entries.length > 1 && entries[entries.length - 1] === "quit";
  }
  function highlightedEntry() {
    for (let i = 0; i < menu.entries.length; ++i) {
      let lit = 0;
      for (let c = 0; c < menu.width; ++c) {
        const background = (attributeAt(menu.column + c, menu.firstRow + i) >> backgroundShift) &
          backgroundMask;
        lit += background === highlightBackground ? 1 : 0;
      }
      if (lit * 2 > menu.width) {
        return i;
      }
    }
    return -1;
  }
  let menuEntry = -1;
  function readMenu() {
    const entry = highlightedEntry();
    if (entry < 0 || entry === menuEntry) {
      return;
    }
    const first = menuEntry < 0;
    menuEntry = entry;
    const where = `${menu.entries[entry]}, ${entry + 1} of ${menu.entries.length}`;
    say(first ? `Choose a role: ${where} (${menu.entries.join(", ")}). The Up and Down ` +
                `arrow keys move, Enter chooses; or ${clickWord} an entry.` : where);
  }

  // --- The form: its fields as the screen shows them when it is drawn.
  let form = null;
  function readFields() {
    const fields = [];
    for (let row = 1; row <= rows; ++row) {
      const s = text[row - 1];
      let labelFrom = 0;
      // The spinner may already stand on a field's first dot.
      const dot = (j) => s[j] === "." || (row === cursor.row && j === cursor.column - 1);
      for (let i = 0; i + 1 < columns; ++i) {
        if (s[i] !== "(" || !dot(i + 1)) {
          continue;
        }
        let j = i + 1;
        while (j < columns && dot(j)) {
          ++j;
        }
        // The phone number's run goes on past its drawn ")" and "-".
        const drawn = [];
        while (j + 1 < columns && (s[j] === ")" || s[j] === "-") && dot(j + 1)) {
          drawn.push(j + 1);
          for (++j; j < columns && dot(j); ++j) {
          }
        }
        let label = plain(s.slice(labelFrom, i));
        if (!label && i === 0) {
          let line = 1;
          while (fields.some((f) => f.row === row - line && f.first === 2)) {
            ++line;
          }
          label = "free line " + line;
        } else if (!label && row > 1) {
          label = plain(text[row - 2].slice(i).split("(")[0]);
        }
        let length = 0;
        for (let k = i + 1; k < j; ++k) {
          length += dot(k) ? 1 : 0;
        }
        fields.push({ row, first: i + 2, last: j, label, length, drawn });
        labelFrom = j + 1;
        i = j;
      }
    }
    return fields;
  }
  function fieldAtCursor() {
    return form.fields.find((f) => f.row === cursor.row && cursor.column >= f.first &&
                                   cursor.column <= f.last + 1) || null;
  }
  // What is typed in the field before the cursor, without the punctuation
  // the field draws itself (the phone number's ")" and "-").
  function typedIn(field) {
    let typed = "";
    for (let c = field.first; c < cursor.column; ++c) {
      typed += field.drawn.includes(c) ? "" : charAt(c, field.row);
    }
    return typed;
  }
  let typingTimer = 0;
  function readForm(role) {
    // The form's name is said with its first field, in one message.
    let title = "";
    if (!form || form.role !== role) {
      form = { role, fields: readFields(), field: null, typed: "", note: "" };
      title = `The ${role} application form. `;
    }
    const field = fieldAtCursor();
    let words = "";
    if (field) {
      const typed = typedIn(field);
      if (field !== form.field) {
        form.field = field;
        form.typed = typed;
        clearTimeout(typingTimer);
        words = `${field.label}, up to ${field.length} characters: ${typed || "empty"}`;
      } else if (typed !== form.typed) {
        form.typed = typed;
        clearTimeout(typingTimer);
        typingTimer = setTimeout(() => say(`${field.label}: ${typed || "empty"}`), typingPauseMs);
      }
    }
    // A note about the file stands under the form; it is said with the
    // field the program is in then (the abbreviation, asked again).
    const below = Math.max(...form.fields.map((f) => f.row)) + 1;
    const note = plain(text.slice(below - 1).join(" "));
    if (note !== form.note) {
      form.note = note;
      if (note) {
        clearTimeout(typingTimer);
        words = `Note: ${note}` +
          (form.field ? ` ${form.field.label}: ${form.typed || "empty"}` : "");
      }
    }
    say(words && title + words);
  }
  // Where the field's spinner stands: the cursor's cell, in a field that is
  // not full. Null when there is none.
  function spinnerCell() {
    const field = form && fieldAtCursor();
    return field && cursor.column <= field.last ? { column: cursor.column, row: cursor.row } : null;
  }

  // --- Each frame: what it says, then the mirror's rows that changed (the
  // spinner's cell shown as the dot it stands on).
  const mirrored = [];
  function update(frameCells, column, row) {
    cells = frameCells.slice();
    text = [];
    for (let r = 0; r < rows; ++r) {
      let s = "";
      for (let c = 0; c < columns && cells.length; ++c) {
        s += glyphs[cells[(r * columns + c) * 2]] || " ";
      }
      text.push(s || " ".repeat(columns));
    }
    const moved = cursor.row !== row;
    cursor.column = column;
    cursor.row = row;
    const heading = cells.length && /^\((\w+) application\):/.exec(text[8]);
    if (cells.length && menuShown()) {
      readMenu();
    } else if (heading) {
      readForm(heading[1]);
    } else {
      form = null;
    }
    const spinner = spinnerCell();
    for (let r = 0; r < rows; ++r) {
      let s = text[r];
      if (spinner && spinner.row === r + 1) {
        s = s.slice(0, spinner.column - 1) + "." + s.slice(spinner.column);
      }
      s = s.replace(drawing, " ").trimEnd();
      if (mirrored[r] !== s) {
        mirrored[r] = s;
        mirrorRows[r].textContent = s;
      }
    }
    if (moved && cells.length) {
      onCursorRow(row);
    }
  }

  // The field being typed: its label, how many more characters it takes,
  // whether it is the phone number's, and the bytes typed in it so far (as
  // the screen shows them). Null outside a form's field.
  function typing() {
    const field = form && fieldAtCursor();
    if (!field) {
      return null;
    }
    const bytes = [];
    for (let c = field.first; c < cursor.column; ++c) {
      if (!field.drawn.includes(c)) {
        bytes.push(cells[((field.row - 1) * columns + c - 1) * 2]);
      }
    }
    return { label: field.label, room: field.length - bytes.length, phone: field.drawn.length > 0,
             bytes: Uint8Array.from(bytes) };
  }

  // The words of the screen at the end (the closing screen's), without its
  // drawing.
  function words() {
    return text.map(plain).filter((line) => /[a-z]{2}/i.test(line)).join(" ");
  }

  return {
    codePage, update, say, sayLast, words, pcByte, typing, clickWord,
    cursorRow: () => cursor.row,
    // The menu's row under a point of the picture, 0 when there is none.
    menuRowAt: (row) => (cells.length && menuShown() && row >= menu.firstRow &&
                         row < menu.firstRow + menu.entries.length ? row : 0),
    menuColumn: menu.column,
    menuWidth: menu.width,
    followCursor: (callback) => { onCursorRow = callback; },
    // For a look from outside: the text and the attributes.
    snapshot: () => ({ text: text.slice(), cells: Array.from(cells), cursor: { column: cursor.column, row: cursor.row } }),
  };
})();

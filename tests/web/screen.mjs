// What the web tests read off the page: where the picture is, a cell's
// point in it, the screen's text and attributes as the page holds them, and
// the waits that follow the page's own frames rather than the clock.
export const cellWidth = 9, cellHeight = 16;

// Where the picture is on the page, in CSS pixels, and its own size.
export async function pictureBox(page) {
  return page.evaluate(`(() => {
    const c = document.getElementById("picture"), r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             pixelsWide: c.width, pixelsHigh: c.height };
  })()`);
}

// A point of the picture in the page's CSS pixels: column and row 1-based,
// (dx, dy) the dot within the 9 x 16 cell.
export function cellPoint(box, column, row, dx = 4, dy = 8) {
  return {
    x: box.left + (((column - 1) * cellWidth + dx + 0.5) * box.width) / box.pixelsWide,
    y: box.top + (((row - 1) * cellHeight + dy + 0.5) * box.height) / box.pixelsHigh,
  };
}

// The screen as the page last showed it: 25 rows of text, the cells
// (character, attribute) and the console cursor.
export const screen = (page) => page.evaluate("window.zorvPage.screen()");
export const attributeAt = (s, column, row) => s.cells[((row - 1) * 80 + column - 1) * 2 + 1];
export const said = (page) => page.evaluate("document.getElementById('said').textContent");

// The menu takes clicks once the program has given the mouse driver its
// event routine and shown the cursor; a click before that is lost, as on
// any PC. So the mouse is brought over the entry and the click waits until
// the driver's cursor (the inverse of the cell: attribute 0Bh becomes 74h)
// stands there.
const entryAttribute = 0x0b, inverseMask = 0x77;
export async function pointAtMenuEntry(page, box, column, row, timeoutMs) {
  const p = cellPoint(box, column, row);
  await page.mouse("mouseMoved", p.x, p.y);
  const shown = (entryAttribute & inverseMask) ^ inverseMask;
  await page.waitFor("the mouse cursor on the menu entry",
    async () => attributeAt(await screen(page), column, row) === shown, timeoutMs);
  return p;
}

// Waits until what the live region says holds `words`.
export async function waitToHear(page, words, timeoutMs) {
  let last = "";
  try {
    await page.waitFor(`"${words}" said`, async () => (last = await said(page)).includes(words),
      timeoutMs);
  } catch (e) {
    throw new Error(`${e.message} (the page said "${last}")`);
  }
}

// The accessibility tree as text: one node a line, role and name.
export async function accessibilityText(page) {
  const { nodes } = await page.send("Accessibility.getFullAXTree");
  return nodes.filter((n) => !n.ignored && n.role && n.role.value !== "InlineTextBox")
    .map((n) => `${n.role.value}${n.name && n.name.value ? ` "${n.name.value}"` : ""}`)
    .join("\n");
}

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
// (What the document is, when it is not the page.)
export const said = (page) => page.evaluate(`(() => {
  const e = document.getElementById("said");
  return e ? e.textContent : "[not the page: " + location.href + ", " + document.readyState + "]";
})()`);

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

// The accessibility tree as text, in the page's order: one node a line,
// indented by depth, role and name (nodes the tree ignores leave only their
// children).
export async function accessibilityText(page) {
  const { nodes } = await page.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const lines = [];
  const walk = (node, depth) => {
    const shown = !node.ignored && node.role && node.role.value !== "InlineTextBox";
    if (shown) {
      const name = node.name && node.name.value ? ` "${node.name.value}"` : "";
      lines.push(`${"  ".repeat(depth)}${node.role.value}${name}`);
    }
    for (const id of node.childIds || []) {
      if (byId.has(id)) {
        walk(byId.get(id), depth + (shown ? 1 : 0));
      }
    }
  };
  walk(nodes.find((n) => !n.parentId) || nodes[0], 0);
  return lines.join("\n");
}

// The machine's picture as a frame: composed whole, or brought up to date
// where it changed.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine.h"

namespace {

// Builds the picture in two ways from the same device state. compose() fills a new Frame and
// leaves the change tracking alone, while composeChanges() patches an existing one, using
// text.changedRows, composedCursorRow_ and dacComposed_ to find what may differ. Because it
// consumes and updates that tracking, it must be given the same frame from call to call. Both
// overlay the mouse cursor on the frame's cells, so text memory stays without it.
constexpr std::size_t rowBytes = static_cast<std::size_t>(TextScreen::columns) * bytesPerCell;

std::size_t rowOffset(int row) {
    return static_cast<std::size_t>(row - 1) * rowBytes;
}

// Sets `field` to `value`; true when that changed it.
template <typename T> bool update(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

Frame Machine::compose() const {
    Frame f;
    f.timeNs = backend().now();
    f.videoMode = vga.mode;
    f.cells = text.cells;
    if (vga.mode != EgaMode640x350) {
        mouse.composeTextCursor(f.cells.data());
    }
    f.palette = vga.attribute.palette;
    f.dac = vga.dac.registers;
    f.pixelMask = vga.dac.pixelMask;
    f.blinkEnabled = vga.attribute.blinkEnabled();
    f.cursorColumn = static_cast<std::uint8_t>(text.cursorColumn);
    f.cursorRow = static_cast<std::uint8_t>(text.cursorRow);
    f.cursorVisible = text.cursorVisible;
    f.scrolledLines = text.scrolledLines;
    f.shellCells = text.shellCells;
    f.shellCellsVersion = text.shellCellsChanges;
    f.cursorStart = text.cursorStart;
    f.cursorEnd = text.cursorEnd;
    f.lineGraphics = (vga.attribute.modeControl & AttributeModeLineGraphics) != 0;
    if (vga.mode == EgaMode640x350) {
        f.planes = planeSnapshot();
        f.graphicsCursor = mouse.graphicsCursorImage();
    }
    return f;
}

bool Machine::composeChanges(Frame& f) {
    const bool text80x25 = vga.mode != EgaMode640x350;
    const int cursorRow = text80x25 ? mouse.textCursorRow() : 0;
    const std::uint32_t rowsWritten = text.changedRows;
    // The row the cursor left needs restoring even if no text was written there. When it moves
    // from row 5 to row 8, row 5 is restored in the loop and row 8 is composed after it.
    std::uint32_t rows = rowsWritten;
    if (composedCursorRow_ != 0) {
        rows |= TextScreen::rowBit(composedCursorRow_);
    }
    // Must be tested before f.videoMode is updated below, or the mode change would go unnoticed
    // here.
    if (f.videoMode != vga.mode) {
        rows = TextScreen::allRows; // the text cursor is composed in text mode only
    }
    text.changedRows = 0;
    std::uint32_t changed = 0;
    for (std::uint32_t left = rows & TextScreen::allRows; left != 0;
         left = TextScreen::withoutFirstRow(left)) {
        const int row = TextScreen::firstRow(left);
        // Text memory lacks the cursor, so comparing this row here would report a change on every
        // call.
        if (row == cursorRow) {
            continue;
        }
        std::uint8_t* shown = f.cells.data() + rowOffset(row);
        const std::uint8_t* written = text.cells.data() + rowOffset(row);
        if (std::memcmp(shown, written, rowBytes) != 0) {
            std::memcpy(shown, written, rowBytes);
            changed |= TextScreen::rowBit(row);
        }
    }
    if (cursorRow != 0) {
        std::uint8_t* shown = f.cells.data() + rowOffset(cursorRow);
        std::uint8_t before[rowBytes];
        std::memcpy(before, shown, rowBytes);
        // The overlay needs clean text under it, since it may be an XOR. With the default masks
        // 0x0741 becomes 0x7041, and a second pass over that would give 0x0741 again, erasing the
        // cursor.
        std::memcpy(shown, text.cells.data() + rowOffset(cursorRow), rowBytes);
        mouse.composeTextCursor(f.cells.data());
        if (std::memcmp(before, shown, rowBytes) != 0) {
            changed |= TextScreen::rowBit(cursorRow);
        }
    }
    composedCursorRow_ = cursorRow;
    f.rowsChanged = changed;

    bool other = update(f.videoMode, vga.mode);
    bool colours = update(f.palette, vga.attribute.palette);
    // An empty dacComposed_ equals no count, so the first call always compares the registers.
    if (dacComposed_ != vga.dac.registerWrites) {
        colours |= update(f.dac, vga.dac.registers);
        dacComposed_ = vga.dac.registerWrites;
    }
    colours |= update(f.pixelMask, vga.dac.pixelMask);
    // Version 0 marks a frame not yet numbered; it gets a number even if its colours match.
    if (colours || f.colourVersion == 0) {
        f.colourVersion = ++colourChanges_;
    }
    // Unlike ||, |= still runs the update on its right when the flag is already true, so no field
    // is skipped.
    other |= colours;
    other |= update(f.blinkEnabled, vga.attribute.blinkEnabled());
    other |= update(f.cursorColumn, static_cast<std::uint8_t>(text.cursorColumn));
    other |= update(f.cursorRow, static_cast<std::uint8_t>(text.cursorRow));
    other |= update(f.cursorVisible, text.cursorVisible);
    other |= update(f.scrolledLines, text.scrolledLines);
    if (f.shellCellsVersion != text.shellCellsChanges) {
        other |= update(f.shellCells, text.shellCells);
        f.shellCellsVersion = text.shellCellsChanges;
    }
    other |= update(f.cursorStart, text.cursorStart);
    other |= update(f.cursorEnd, text.cursorEnd);
    other |= update(f.lineGraphics, (vga.attribute.modeControl & AttributeModeLineGraphics) != 0);
    if (text80x25) {
        other |= update(f.planes, std::shared_ptr<const EgaPlanes>());
        other |= update(f.graphicsCursor, GraphicsCursorImage{});
    } else {
        // This compares pointers, not plane contents, which works because planeSnapshot() returns
        // the same pointer until the planes differ.
        other |= update(f.planes, planeSnapshot());
        other |= update(f.graphicsCursor, mouse.graphicsCursorImage());
    }
    return changed != 0 || other;
}

// Frames share one copy of the planes until the planes change.
std::shared_ptr<const EgaPlanes> Machine::planeSnapshot() const {
    const auto same = [&](const EgaPlanes& copy) {
        for (std::size_t p = 0; p < copy.size(); ++p) {
            if (!std::equal(copy[p].begin(), copy[p].end(), vga.ega.planes[p].begin())) {
                return false;
            }
        }
        return true;
    };
    if (!planeSnapshot_ || !same(*planeSnapshot_)) {
        // A changed picture gets a new allocation, so frames still holding the old snapshot keep
        // their pixels.
        auto copy = std::make_shared<EgaPlanes>();
        for (std::size_t p = 0; p < copy->size(); ++p) {
            std::copy_n(vga.ega.planes[p].begin(), (*copy)[p].size(), (*copy)[p].begin());
        }
        planeSnapshot_ = std::move(copy);
    }
    return planeSnapshot_;
}

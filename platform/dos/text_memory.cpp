#include "platform/dos/text_memory.h"

#include "platform/console.h"

namespace {

constexpr int cellCount = screenColumns * screenRows;
constexpr std::uint16_t paragraphBytes = 16;

enum DosFunction : std::uint16_t {
    ResizeBlock = 0x4A00,    // ES the block, BX its new size in paragraphs
    AllocateMemory = 0x4800, // BX paragraphs; AX the new block's segment
};

// The copy lives in a block of its own, outside the program's segment, whose
// 64 KB are spoken for. DOS gave a .COM all the memory there was, so the
// program's block is first cut to its segment. Without the block (too
// little memory) every cell is written as it comes, as before.
struct Shadow {
    std::uint16_t segment = 0;
    bool tried = false;
    bool known = false;
};

Shadow shadow;

bool haveShadow() {
    if (!shadow.tried) {
        shadow.tried = true;
        DosRegisters cut;
        cut.ax = ResizeBlock;
        cut.bx = 0x1000;
        interruptCall<DosServices>(cut);
        DosRegisters block;
        block.ax = AllocateMemory;
        block.bx = (cellCount * bytesPerCell + paragraphBytes - 1) / paragraphBytes;
        interruptCall<DosServices>(block);
        if (!block.carry) {
            shadow.segment = block.ax;
        }
    }
    return shadow.segment != 0;
}

std::uint16_t shadowCell(int i) {
    return farRead16(shadow.segment, static_cast<std::uint16_t>(i * bytesPerCell));
}

void setShadowCell(int i, std::uint16_t cell) {
    farWrite16(shadow.segment, static_cast<std::uint16_t>(i * bytesPerCell), cell);
}

int cellIndex(int column, int row) {
    return (row - 1) * screenColumns + (column - 1);
}

std::uint16_t cellOffset(int index) {
    return static_cast<std::uint16_t>(index * bytesPerCell);
}

// Read with the cursor taken away, so it is not read with the cells.
void loadShadow() {
    HeldInterrupts held;
    const bool hide = mouseCursorCell() >= 0;
    if (hide) {
        mouseCursorHide();
    }
    for (int i = 0; i < cellCount; ++i) {
        setShadowCell(i, farRead16(TextMemorySegment, cellOffset(i)));
    }
    if (hide) {
        mouseCursorShow();
    }
    shadow.known = true;
}

} // namespace

void TextWrite::put(int column, int row, std::uint16_t cell) {
    const int i = cellIndex(column, row);
    if (!haveShadow()) {
        farWrite16(TextMemorySegment, cellOffset(i), cell);
        return;
    }
    if (!shadow.known) {
        loadShadow();
    }
    if (shadowCell(i) == cell) {
        return;
    }
    if (!looked_) {
        looked_ = true;
        cursorCell_ = mouseCursorCell();
    }
    if (i == cursorCell_ && !hidden_) {
        mouseCursorHide();
        hidden_ = true;
    }
    setShadowCell(i, cell);
    farWrite16(TextMemorySegment, cellOffset(i), cell);
}

TextWrite::~TextWrite() {
    if (hidden_) {
        mouseCursorShow();
    }
}

std::uint16_t readTextCell(int column, int row) {
    const int i = cellIndex(column, row);
    if (!haveShadow()) {
        return farRead16(TextMemorySegment, cellOffset(i));
    }
    if (!shadow.known) {
        loadShadow();
    }
    return shadowCell(i);
}

void forgetTextMemory() {
    shadow.known = false;
}

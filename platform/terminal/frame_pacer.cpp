#include "platform/terminal/frame_pacer.h"

#include <string>

#include "platform/pc/machine.h"
#include "platform/terminal/tty.h"

std::uint64_t FramePacer::heldFrameDue() const {
    if (!frameHeld_)
        return UINT64_MAX;
    return frameWritten_ ? lastFrameWriteNs_ + Machine::displayIntervalNs : 0;
}

void FramePacer::writeHeldFrameWhenDue() {
    if (frameHeld_ && real_time::monotonicNs() >= heldFrameDue())
        writeHeldFrame();
}

void FramePacer::writeHeldFrame() {
    if (!frameHeld_)
        return;
    frameHeld_ = false;
    if (link_.tooSmall || link_.gone)
        return;
    // The frame shows the machine at its own time, which may be ahead of
    // real time by port time owed or a run ahead: up to a display interval
    // it goes out as it is (no one sees a frame that early); beyond that the
    // difference is paid in real time first.
    const std::uint64_t frameAt = clock_.realAt(lastFrame_.timeNs);
    if (frameAt > real_time::monotonicNs() + Machine::displayIntervalNs)
        real_time::sleepUntil(frameAt - Machine::displayIntervalNs);
    std::string bytes = renderer_.render(lastFrame_);
    tty::setViewTop(renderer_.viewTop());
    if (link_.finished)
        bytes += tty::leaveSequence();
    link_.write(bytes);
    // Counted from the end of the write: the next frame's bytes cannot come
    // sooner, however long this one took.
    lastFrameWriteNs_ = real_time::monotonicNs();
    frameWritten_ = true;
}

void FramePacer::redraw() {
    if (haveFrame_ && !link_.tooSmall) {
        frameHeld_ = true;
        writeHeldFrame();
    }
}

void FramePacer::drawClosingColours() {
    if (!colours_.paletteMode() || !haveFrame_ || link_.tooSmall)
        return;
    renderer_.setDepth(colours_.closingDepth);
    link_.write(renderer_.render(lastFrame_));
}

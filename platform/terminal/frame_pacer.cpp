#include "platform/terminal/frame_pacer.h"

#include <algorithm>
#include <string>

#include "platform/pc/machine.h"
#include "platform/terminal/tty.h"

// The next slot of the display's beat, and no sooner than a display
// interval before real time reaches the frame's own time (a frame further
// ahead would show the machine early). The wait for it is a ppoll, which
// input ends.
std::uint64_t FramePacer::heldFrameDue() const {
    if (!frameHeld_)
        return UINT64_MAX;
    const std::uint64_t frameAt = clock_.realAt(lastFrame_->timeNs);
    const std::uint64_t shown =
        frameAt > Machine::displayIntervalNs ? frameAt - Machine::displayIntervalNs : 0;
    return std::max(shown, frameWritten_ ? nextSlotNs_ : 0);
}

void FramePacer::writeHeldFrameWhenDue() {
    if (frameHeld_ && clock_.realNow() >= heldFrameDue())
        writeHeldFrame();
}

void FramePacer::writeHeldFrame(Lead lead) {
    if (!frameHeld_)
        return;
    frameHeld_ = false;
    if (link_.tooSmall || link_.gone)
        return;
    // The frame shows the machine at its own time, which may be ahead of
    // real time by port time owed or a run ahead: up to a display interval
    // it goes out as it is (no one sees a frame that early); beyond that the
    // difference is paid in real time first.
    const std::uint64_t frameAt = clock_.realAt(lastFrame_->timeNs);
    if (lead == Lead::Paid && frameAt > clock_.realNow() + Machine::displayIntervalNs) {
        real_time::sleepUntil(frameAt - Machine::displayIntervalNs);
        clock_.letGoOfReal();
    }
    const std::uint64_t start = clock_.realNow();
    std::string& bytes = bytes_;
    bytes.clear();
    renderer_.render(bytes, *lastFrame_, rowsToRender_);
    rowsToRender_ = 0;
    tty::setViewTop(renderer_.viewTop());
    if (link_.finished)
        bytes += tty::leaveSequence();
    link_.write(bytes);
    // The write may block (a terminal slow to read): the time after it is
    // read anew, and held from here on.
    clock_.letGoOfReal();
    const std::uint64_t written = real_time::monotonicNs();
    clock_.holdReal(written);
    // Frames that follow each other keep the display's beat: a frame that
    // went out in its slot (however late the wakeup within it) leaves the
    // next slot an interval after its own, so the rate stays the display's.
    // Any other frame (the first after a quiet spell, an answer to input,
    // one late by more than an interval) starts the beat again from the end
    // of its write: the next frame's bytes cannot come sooner.
    const bool inSlot =
        frameWritten_ && start >= nextSlotNs_ && start < nextSlotNs_ + Machine::displayIntervalNs;
    nextSlotNs_ =
        inSlot ? nextSlotNs_ + Machine::displayIntervalNs : written + Machine::displayIntervalNs;
    frameWritten_ = true;
}

// After a stop (Ctrl+Z) or a resize: the time held may be long past.
void FramePacer::redraw() {
    clock_.letGoOfReal();
    if (lastFrame_ != nullptr && !link_.tooSmall) {
        frameHeld_ = true;
        writeHeldFrame();
    }
}

void FramePacer::drawClosingColours() {
    if (!colours_.paletteMode() || lastFrame_ == nullptr || link_.tooSmall)
        return;
    renderer_.setDepth(colours_.closingDepth);
    link_.write(renderer_.render(*lastFrame_));
}

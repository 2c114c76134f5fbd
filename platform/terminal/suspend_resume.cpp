/*
 * Turns the signals noted by the tty layer into work on the terminal. Suspend, continue and resize
 * are taken in that order, and each path ends in checkSize, which either redraws the picture or
 * holds the program inside its own loop while the window is too small. The outcome is left in
 * link_.tooSmall, which present() reads to decide whether a frame may be written.
 */
#include "platform/terminal/suspend_resume.h"

#include <cstdint>

#include "platform/terminal/size_check.h"
#include "platform/terminal/tty.h"

void SuspendResume::handleNotedSignals() {
    if (!tty::anyNoted() && !sizeUnchecked_)
        return;
    tty::drainWake();
    if (tty::takeSuspend())
        suspend();
    if (tty::takeContinued())
        resume();
    // A suspend or resume above has already cleared sizeUnchecked_ through checkSize, so only a
    // noted resize brings a second check.
    if (tty::takeResize() || sizeUnchecked_)
        checkSize();
}

void SuspendResume::enter() {
    tty::enterRaw(link_.fd);
    link_.write(tty::enterSequence(link_.mouse));
    pacer_.renderer().setDepth(pacer_.colours().depth);
    pacer_.renderer().invalidate();
}

void SuspendResume::suspend() {
    stopUntilContinued();
    checkSize();
}

void SuspendResume::resume() {
    enter();
    checkSize();
}

void SuspendResume::readTerminal() {
    reader_.noteRead();
    if (link_.gone)
        return;
    // checkSize's hold reads through here too, so a continue noted there runs a nested checkSize.
    if (tty::takeContinued())
        resume();
    reader_.readAvailable();
}

// Job control's stop: the terminal given back, then taken again once the
// shell continues us.
void SuspendResume::stopUntilContinued() {
    finishForNow();
    tty::stopSelf();
    // Uses up the note of the continue that woke us; left standing, it would make the next read
    // resume a second time.
    tty::takeContinued();
    enter();
}

// Before a suspend: as at an interruption, and the screen drawn anew on the
// way back.
void SuspendResume::finishForNow() {
    if (link_.gone)
        return;
    pacer_.drawClosingColours();
    tty::giveBack();
    pacer_.renderer().forgetShellScreen();
}

void SuspendResume::checkSize() {
    tty::drainWake();
    sizeUnchecked_ = false;
    if (link_.gone)
        return;
    const bool wasSmall = link_.tooSmall;
    link_.tooSmall = size_check::tooSmall(link_.fd);
    const tty::Size size = tty::size(link_.fd);
    pacer_.renderer().setTerminalSize(size.columns, size.rows);
    if (!link_.tooSmall) {
        pacer_.renderer().invalidate();
        // With no frame yet and no size message to replace, there is nothing to draw.
        if (wasSmall || pacer_.haveFrame())
            pacer_.redraw();
        return;
    }
    showTooSmall();
    while (link_.tooSmall && !link_.gone) {
        reader_.poll(UINT64_MAX);
        readTerminal();
        // link_.tooSmall stays set on this way out, so present() writes nothing over the message.
        if (tty::pendingTermination() != 0 || reader_.breakQueued())
            return; // the run ends; the terminal is given back on the way out
        // Not suspend(), which would call checkSize again from inside this loop.
        if (tty::takeSuspend())
            stopUntilContinued();
        tty::takeContinued();
        // The size is measured on every round, so the resize note is only cleared.
        tty::takeResize();
        tty::drainWake();
        link_.tooSmall = size_check::tooSmall(link_.fd);
        if (link_.tooSmall)
            showTooSmall();
    }
    // The size read before the hold is out of date by now.
    const tty::Size now = tty::size(link_.fd);
    pacer_.renderer().setTerminalSize(now.columns, now.rows);
    pacer_.renderer().invalidate();
    pacer_.redraw();
}

void SuspendResume::showTooSmall() {
    pacer_.renderer().forgetShellScreen(); // cleared for the message
    link_.write(size_check::tooSmallScreen(link_.fd));
}

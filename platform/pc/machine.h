// The emulated PC as one object: every device, the clock and interrupt
// delivery. The program never includes this; it reaches the machine through
// console.h, ports.h, video.h, bios.h, keys.h and mouse_driver.h. Back ends
// and tests use it to feed input and to look inside.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/pc/backend.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/frame.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse_driver_device.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/time_units.h"
#include "platform/pc/vga.h"

struct MachineConfig {
    bool mouseDriverLoaded = true;
    std::uint8_t mouseType = Ps2Mouse;
    std::uint8_t mouseButtons = 3;
    // Time of day when the machine starts, seconds after midnight.
    double startTimeOfDay = 12 * 3600.0;
    // Event mask of a routine left in the driver by an earlier program
    // (residentMouseRoutine); 0: the driver holds none.
    std::uint8_t preinstalledRoutineMask = 0;
    // Where the previous program left the cursor (1-based): the console
    // starts there, as DOS leaves it for the next program.
    int startCursorColumn = 1;
    int startCursorRow = 1;
};

// Reads ZORVAPP_MOUSE (none, bus, serial, inport, ps2, hp or a number; ps2
// when unset): the machine's configuration, not the program's. A value it
// does not understand ends the process with status 2, before the back end
// is configured.
MachineConfig machineConfigFromEnvironment();
// The ZORVAPP_MOUSE value into `config`; false (config untouched) when it is
// none of the accepted values.
bool parseMouseSetting(const char* value, MachineConfig& config);
// The accepted values, for messages.
inline constexpr char mouseSettingValues[] = "none, bus, serial, inport, ps2, hp or a number 0-255";

class Machine {
  public:
    explicit Machine(const MachineConfig& config);

    // Everything back to power-on, with `config`. Vectors, DAC, screen,
    // driver, keyboard: as the machine starts. Frames already presented stay
    // with the back end.
    void reset(const MachineConfig& config);

    // A safe point: run what is due (timer ticks, input that has arrived),
    // then present if a display interval has passed. Does nothing at
    // interrupt time or while an InterruptGuard lives.
    void safePoint();
    // Before a blocking wait: service, then present whatever changed.
    void beforeWait();
    // Block for `ns` nanoseconds of machine time, servicing and presenting
    // meanwhile.
    void delay(std::uint64_t ns);
    // Wait until a key is in the buffer.
    void waitForKey();
    // A keyReady that found nothing.
    void pollFoundNothing();
    // Something the display shows may have changed: text memory or the
    // console cursor, a VGA register, the video mode, the driver's cursor.
    // The platform operations that write them call this; until one does, a
    // safe point composes no frame.
    void noteDisplayWrite() { ++displayWrites_; }
    // Present now if the picture changed since the last frame (at exit).
    void presentIfChanged();
    // Compose the current picture.
    Frame compose() const;
    // Brings `frame`, the picture last composed, up to date: only the rows
    // of text written since then, and the rows the mouse's text cursor left
    // and covers, are composed again. Returns whether the picture changed;
    // frame.rowsChanged says which rows did.
    bool composeChanges(Frame& frame);

    // Bus cost of one port access.
    void chargePortAccess();

    // Ends the run through the normal exit path (static destructors run,
    // streams are flushed) with `status`; only once.
    [[noreturn]] void requestExit(int status);
    // A safe point of one of the program's waits: also acts on Ctrl+Break.
    void waitingSafePoint();

    // Whether the machine takes more input from its back end now: false
    // while its own queue of input that came when the keyboard buffer was
    // full is at its bound. The back end then leaves the rest with the host.
    bool acceptsInput() const { return waitingInput_.size() < waitingInputCapacity; }
    static constexpr std::size_t waitingInputCapacity = 64;

    bool atInterruptTime() const { return inInterrupt_; }
    // InterruptGuard's cli and sti; they nest.
    void maskInterrupts();
    void unmaskInterrupts();

    const MachineConfig& config() const { return config_; }

    TextScreen text;
    Vga vga;
    BiosData bios;
    Keyboard keyboard;
    MouseDriverDevice mouse;

    static constexpr std::uint64_t portAccessNs = nsPerUs;
    static constexpr std::uint64_t displayIntervalNs = 16'666'667;
    static constexpr std::uint64_t lookIntervalNs = nsPerMs;

    // Machine time of the next timer tick.
    std::uint64_t nextTickTime() const { return nextTickNs_; }
    // When a wait must end for the timer interrupt: the next tick while a
    // routine hooks INT 1Ch, else never (UINT64_MAX).
    std::uint64_t nextTimerEvent() const;
    // Where a wait with nothing to do before input (a back end's waitIdle)
    // may end for the timer interrupt at `tick`: this program's only routine
    // on the tick is the mouse's auto-repeat, which does nothing while the
    // driver has no button down, so then not for it (UINT64_MAX). The ticks
    // that passed are delivered when the wait ends, before the input.
    std::uint64_t idleWaitEnd(std::uint64_t tick) const {
        return mouse.buttonsDown != 0 ? tick : UINT64_MAX;
    }

  private:
    void service(bool waiting);
    void deliverWaitingInput();
    void noteProgramRunning();
    bool mayEndRun() const;
    void presentIfDue();
    void answerInputIfTaken();
    void raiseMouseEvent(std::uint8_t bits);
    void deliverTicksUntil(std::uint64_t time);
    std::uint64_t ticksAt(std::uint64_t time) const;
    // The machine time at which tick `ticks` + 1 comes due.
    std::uint64_t tickTimeAfter(std::uint64_t ticks) const;
    void deliver(const HostInput& input);
    void runTimerInterrupt();
    // At interrupt time or under an InterruptGuard nothing is delivered.
    bool deliveryHeld() const { return inInterrupt_ || maskDepth_ > 0; }
    std::shared_ptr<const EgaPlanes> planeSnapshot() const;

    MachineConfig config_;
    std::uint64_t originNs_ = 0;       // back end time at reset
    std::uint64_t ticksDelivered_ = 0; // ticks since the midnight before the start
    std::uint64_t nextTickNs_ = 0;     // when the tick after those comes due
    bool breakPending_ = false;
    std::uint64_t lastPresent_ = 0;
    std::uint64_t lastLook_ = 0;
    bool presentedOnce_ = false;
    Frame lastFrame_{};         // the last frame presented
    int composedCursorRow_ = 0; // where lastFrame_ has the mouse's text cursor
    // The DAC's register writes when lastFrame_'s DAC was brought up to date.
    std::optional<std::uint32_t> dacComposed_;
    // Counts the changes of lastFrame_'s colours (its colourVersion).
    std::uint32_t colourChanges_ = 0;
    std::uint64_t displayWrites_ = 0;
    std::uint64_t displayWritesComposed_ = 0;
    bool polledSinceWait_ = false;
    std::uint64_t inputsDelivered_ = 0;
    std::uint64_t inputsSeen_ = 0; // by the polling loop
    // Inputs delivered when the program last stood answered (about to wait
    // with every key taken), and when a frame was last presented.
    std::uint64_t inputsAnswered_ = 0;
    std::uint64_t inputsWhenPresented_ = 0;
    int passesSinceInput_ = 0;
    bool inInterrupt_ = false;
    int maskDepth_ = 0;
    // Ticks counted from midnight before the start: the count when the
    // outermost guard began, and the ticks (heldFromTick_, heldUntilTick_]
    // that came due while masked, still to be delivered as one.
    std::uint64_t maskedAtTick_ = 0;
    std::uint64_t heldFromTick_ = 0;
    std::uint64_t heldUntilTick_ = 0;
    // Input in arrival order that the keyboard buffer had no room for yet
    // (and whatever came after it).
    std::deque<HostInput> waitingInput_;
    bool programRunning_ = false;
    mutable std::shared_ptr<const EgaPlanes> planeSnapshot_;
};

// The one machine, built on first use (the program's static objects reach it
// before main starts).
Machine& machine();

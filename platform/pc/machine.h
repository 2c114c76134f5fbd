// The emulated PC as one object: every device, the clock and interrupt
// delivery. The program never includes this; it reaches the machine through
// console.h, ports.h, video.h, bios.h and mouse_driver.h. Back ends and tests
// use it to feed input and to look inside.
#pragma once

#include <cstdint>

#include "platform/pc/backend.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/frame.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse_driver_device.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/vga.h"

struct MachineConfig {
    bool mouseDriverLoaded = true;
    std::uint8_t mouseType = 4; // PS/2
    std::uint8_t mouseButtons = 3;
    // Time of day when the machine starts, seconds after midnight.
    double startTimeOfDay = 12 * 3600.0;
    // Event mask of a routine left in the driver by an earlier program
    // (residentMouseRoutine); 0: the driver holds none.
    std::uint8_t preinstalledRoutineMask = 0;
};

// Reads ZORVAPP_MOUSE (none, bus, serial, inport, ps2, hp or a number; ps2
// when unset): the machine's configuration, not the program's.
MachineConfig machineConfigFromEnvironment();
// The ZORVAPP_MOUSE value into `config`.
void parseMouseSetting(const char* value, MachineConfig& config);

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
    // Block for `ms` of machine time, servicing and presenting meanwhile.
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

    // Bus cost of one port access.
    void chargePortAccess();

    // Ends the run through the normal exit path (static destructors run,
    // streams are flushed) with `status`; only once.
    [[noreturn]] void requestExit(int status);
    // A safe point of one of the program's waits: also acts on Ctrl+Break.
    void waitingSafePoint();

    bool atInterruptTime() const { return inInterrupt_; }
    void maskInterrupts() { ++maskDepth_; }
    void unmaskInterrupts();

    const MachineConfig& config() const { return config_; }

    TextScreen text;
    Vga vga;
    BiosData bios;
    Keyboard keyboard;
    MouseDriverDevice mouse;

    static constexpr std::uint64_t portAccessNs = 1000;
    static constexpr std::uint64_t displayIntervalNs = 16'666'667;
    static constexpr std::uint64_t lookIntervalNs = 1'000'000;

    // Machine time of the next timer tick.
    std::uint64_t nextTickTime() const;
    // When a wait must end for the timer interrupt: the next tick while a
    // routine hooks INT 1Ch, else never (UINT64_MAX).
    std::uint64_t nextTimerEvent() const;

  private:
    void service(bool waiting);
    void presentIfDue();
    void raiseMouseEvent(std::uint8_t bits);
    void deliverTicksUntil(std::uint64_t time);
    std::uint64_t ticksAt(std::uint64_t time) const;
    void deliver(const HostInput& input);
    void runTimerInterrupt();

    MachineConfig config_;
    std::uint64_t originNs_ = 0;       // back end time at reset
    std::uint64_t ticksDelivered_ = 0; // ticks since the midnight before the start
    bool breakPending_ = false;
    std::uint64_t lastPresent_ = 0;
    std::uint64_t lastLook_ = 0;
    bool presentedOnce_ = false;
    Frame lastFrame_{};
    std::uint64_t displayWrites_ = 0;
    std::uint64_t displayWritesComposed_ = 0;
    bool polledSinceWait_ = false;
    std::uint64_t inputsDelivered_ = 0;
    std::uint64_t inputsSeen_ = 0; // by the polling loop
    int passesSinceInput_ = 0;
    bool inInterrupt_ = false;
    int maskDepth_ = 0;
};

// The one machine, built on first use (the program's static objects reach it
// before main starts).
Machine& machine();

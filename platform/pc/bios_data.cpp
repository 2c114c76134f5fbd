/*
 * Gives the kept fields and vectors their start-up values.
 */
#include "platform/pc/bios_data.h"

void biosDummyInterrupt() {}

void BiosData::reset() {
    tickCount = 0;
    midnightFlag = 0;
    shiftFlags = 0;
    vectors.fill(nullptr);
    vectors[UserTimerTick] = biosDummyInterrupt;
}

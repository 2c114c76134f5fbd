/*
 * Turns the host's local wall-clock time into seconds after midnight, fractions of a second
 * included.
 */
#include "platform/pc/backend.h"

#include <ctime>

#include <time.h>

double Backend::startTimeOfDay() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec * 1e-9;
}

// The door's wait for the program it started: the session's ending signals
// passed on, the idle time-out, the program's exit path given its time.
#pragma once

#include <csignal>
#include <sys/types.h>

#include "door/inbox.h"

namespace door {

// Waits for `child` to end and says how the run ended. The signals in
// `watched` (blocked by the caller) are taken in turn: SIGHUP (the session
// gone) and SIGTERM, SIGINT, SIGQUIT are passed on to the program, which
// ends through its own exit path; one that has not ended after its grace
// time is killed. With no input read by the program for `idleSeconds`, the
// run is ended the same way and marked timed out.
RunEnd waitForProgram(pid_t child, long idleSeconds, const sigset_t& watched);

} // namespace door

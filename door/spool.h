// The working directories in <spool>/work: one per connection, each locked
// (an flock on its door.lock) while its door and the program it started
// live, and collected into the inbox by whoever finds its lock free.
#pragma once

#include <string>
#include <vector>

#include "door/descriptor.h"
#include "door/inbox.h"

namespace door {

// The lock file in every working directory. It also holds the connection's
// source address and, once the run is over, how it ended.
constexpr const char* lockFileName = "door.lock";

// A connection's working directory, its lock held through `lockFd`.
struct WorkingDirectory {
    std::string name;
    Descriptor dir;
    Descriptor lock; // inherited by the program: the lock lives while either does
};

// Makes a working directory under a new random name in `workFd`, takes its
// lock and records `source` in it. False (errno set) when none could be made.
bool makeWorkingDirectory(int workFd, const std::string& source, WorkingDirectory& made);

// Records in the lock file how the run ended, so that a later collection of
// what is left judges it as the door would have.
void recordRunEnd(const WorkingDirectory& directory, const RunEnd& run);

// What a collection did.
struct Collected {
    int directories = 0;            // working directories emptied and removed
    int moved = 0;                  // applications now in the inbox
    int left = 0;                   // applications the inbox could not take: still in work/
    int empty = 0;                  // applications without a byte, removed
    int stale = 0;                  // unfinished hidden copies removed from the inbox
    std::vector<std::string> filed; // the inbox names of those moved
    bool complete() const { return left == 0 && empty == 0; }
};

// Moves the applications of the caller's own working directory into the
// inbox, then removes the directory unless something had to stay; the lock
// is closed either way.
Collected collectOwn(int workFd, WorkingDirectory& directory, int inboxFd, const RunEnd& run,
                     const std::string& host);

// Collects every working directory whose lock is free (its door and program
// are gone). Applications of a run that never recorded its end are marked
// broken-orphaned; one its door had filed already is only removed from
// work/. When it took any, the stale copies go too.
Collected collectOrphans(int workFd, int inboxFd, const std::string& host);

// Removes the hidden copies in the inbox that no live lock covers: a door
// (or a collector) killed while copying across file systems left them.
// Returns how many went.
int removeStaleCopies(int workFd, int inboxFd);

// How many working directories from `source` are held by a live door.
int liveFrom(int workFd, const std::string& source);

} // namespace door

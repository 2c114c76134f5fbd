// The inbox: which files of a run are applications, how each one ended, the
// name it gets there, and the move that never replaces a file already in it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace door {

// How a run ended, as seen by the door.
struct RunEnd {
    int status = 0;        // the program's exit status; 128 + n when a signal n ended it
    bool hangUp = false;   // the connection went away (SIGHUP reached the door)
    bool timedOut = false; // the door ended the run for want of input
};

// What an application in the inbox is marked as.
// `orphaned`: the door went (killed, crashed, the host rebooted) before it
// could say; a later door or the operator's collection filed the answers.
enum class Ending { finished, breakKey, hangUp, timeOut, ended, orphaned };

// The mark in the inbox name: "finished", or "broken-" and why.
std::string_view endingMark(Ending ending);

// A run is finished when the program ended with status 0 and the file ends
// with the trailer line; anything else broke it off, and the mark says how.
Ending judge(const RunEnd& run, bool trailerPresent);

// Whether the bytes end with the program's trailer line (CR LF and all).
bool endsWithTrailer(std::string_view content);

// Whether a directory entry is named as the program names an application:
// two characters, then "-ZORV.APP". The two characters are the applicant's.
bool isApplicationName(std::string_view name);

// Text an applicant typed, fit for a file name: ASCII letters and digits
// stay, every other byte becomes %XX, so it is never a path, never hidden and
// never holds the '_' that separates the fields of an inbox name.
std::string safeNamePart(std::string_view text);

// Where an application came from, for its inbox name.
struct InboxEntry {
    std::time_t when = 0;
    std::string host;
    std::string connection;
    Ending ending = Ending::ended;
    std::string applicationName;
};

// <UTC time>_<host>_<connection>_<mark>_<application name, made safe>, e.g.
// 20261222T184418Z_gate_k3j9aq0x2bq1m7zp_finished_qz-ZORV.APP. A `copy` above
// 1 is added to the connection field ("-2").
std::string inboxName(const InboxEntry& entry, int copy = 1);

// Moves `name` from the directory `fromFd` into the directory `inboxFd` under
// its inbox name, with the inbox's group and mode 0640 (so the staff group
// given to the inbox reads it). A name already taken in the inbox is never
// replaced: the next copy number is tried instead. Across file systems the
// file is copied under a hidden name first and synced, so the inbox only
// ever shows whole files. Returns the name used, empty (errno set) when it
// could not be moved; the file is then where it was.
std::string moveIntoInbox(int fromFd, const std::string& name, int inboxFd,
                          const InboxEntry& entry);

// The inbox name that holds the application `name` of the connection
// `connection` already (from `fromFd`, where it is still, of the same size),
// or empty. A door killed after filing an application and before removing
// its working copy leaves both.
std::string filedAs(int fromFd, const std::string& name, int inboxFd,
                    const std::string& connection);

// Whether `name` is the hidden copy that a move across file systems writes
// first; its connection's name then in `connection`.
bool isPartialCopy(std::string_view name, std::string& connection);

} // namespace door

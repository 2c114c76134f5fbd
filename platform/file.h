// The DOS file services (INT 21h) that the program uses for its one output
// file, reached as DOS programs reach them: by name in the current directory
// and then by handle. Every call answers 0 when it worked, or an error
// number whose text fileErrorText() gives ("No space left on device").
//
// What sits behind a name is told apart before anything is opened: nothing is
// opened through a link, no device or FIFO is opened for writing on purpose,
// and only a regular file is ever emptied.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

enum class NameKind : std::uint8_t {
    nothing, // no such name: a file may be made
    file,    // a regular file
    link,    // a symbolic link (never followed)
    fifo,
    device,
    directory,
    other, // a socket, or what the host cannot say
};

// What `name` is, without following a link. `error` is set when the host
// could not look (the directory unreadable or gone); the answer is then
// `other`.
NameKind fileNameKind(const char* name, int& error);

// Function 56h: renames `from` to `to`, replacing a file named `to`.
int fileRename(const char* from, const char* to);

// Function 41h.
int fileDelete(const char* name);

// Function 3Ch, "create file": makes the file, or empties the regular file
// of that name, for writing, and gives its handle. A file the user may not
// write fails as the open does (EACCES); a link is not followed (ELOOP), and
// whatever is not a regular file is left as it was and refused.
int fileCreate(const char* name, int& handle);

// Function 5Bh: makes a new, empty regular file for writing and gives its
// handle. Fails (EEXIST) when anything of that name is already there.
int fileCreateNew(const char* name, int& handle);

// Function 40h: writes every byte, or answers why not. A write past the
// file-size limit is an error here (EFBIG), not the end of the program.
int fileWrite(int handle, const char* bytes, std::size_t count);

// Function 68h: the file's data committed to the disk.
int fileCommit(int handle);

// Function 3Eh.
int fileClose(int handle);

// Whether the open file still has its name in a directory (it has not been
// deleted, nor its directory with it).
bool fileStillNamed(int handle);

// The error's text, as the host's C library words it.
const char* fileErrorText(int error);

// Whether the error is the directory's or the disk's own (read-only,
// deleted, no permission, full): another name would fare no better.
inline bool fileErrorIsTheDirectorys(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

// The DOS file services, INT 21h, answering in the same error numbers and
// texts as the Linux build, so the program's notes read the same; but for a
// name DOS refuses (EINVAL here), which is said in DOS's terms.
#include "platform/file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_machine.h"

namespace {

enum DosFunction : std::uint16_t {
    CreateFile = 0x3C00,
    CloseHandle = 0x3E00,
    WriteHandle = 0x4000,
    DeleteFile = 0x4100,
    GetAttributes = 0x4300,
    GetDeviceInformation = 0x4400,
    RenameFile = 0x5600,
    CreateNewFile = 0x5B00,
    CommitFile = 0x6800,
};

enum DosError : std::uint16_t {
    InvalidFunction = 0x01,
    FileNotFound = 0x02,
    PathNotFound = 0x03,
    TooManyOpenFiles = 0x04,
    AccessDenied = 0x05,
    InvalidHandle = 0x06,
    InsufficientMemory = 0x08,
    WriteProtected = 0x13,
    DriveNotReady = 0x15,
    FileExistsError = 0x50,
    CannotMakeEntry = 0x52,
};

// What function 4400h answers in DX for a handle of a device.
constexpr std::uint16_t handleIsDevice = 0x0080;

enum FileAttribute : std::uint16_t {
    VolumeLabel = 0x08,
    DirectoryAttribute = 0x10,
    DeviceAttribute = 0x40,
};

constexpr std::uint16_t normalAttributes = 0;
// The most one write call moves.
constexpr std::size_t writeChunk = 0x4000;

// Names of the handles the program made, for fileStillNamed.
constexpr int namedHandles = 20;
constexpr std::size_t nameBytes = 13; // 8.3 and the terminator
char handleNames[namedHandles][nameBytes];

int errnoOf(std::uint16_t dosError) {
    switch (dosError) {
    case FileNotFound:
    case PathNotFound:
        return ENOENT;
    case TooManyOpenFiles:
        return EMFILE;
    case AccessDenied:
        return EACCES;
    case InvalidHandle:
        return EBADF;
    case InsufficientMemory:
        return ENOMEM;
    case WriteProtected:
        return EROFS;
    case FileExistsError:
        return EEXIST;
    case CannotMakeEntry:
        return ENOSPC; // the directory is full
    default:
        return EIO;
    }
}

std::uint16_t nameOffset(const char* name) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
}

DosRegisters dosCall(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                     std::uint16_t dx = 0) {
    DosRegisters r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    interruptCall<DosServices>(r);
    return r;
}

int answer(const DosRegisters& r) {
    return r.carry ? errnoOf(r.ax) : 0;
}

// A DOS name reaches elsewhere through a drive or a backslash, names many
// files with a wildcard, and cannot hold the other characters below or a
// second dot: none of that may be the application file, and DOS would
// answer for it with "path not found", as if the directory were gone. It is
// refused with EINVAL, which nothing else here answers but a device's name.
bool plainDosName(const char* name) {
    int dots = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < ' ' || std::strchr(" \"*+,/:;<=>?[\\]|", *c)) {
            return false;
        }
        dots += *c == '.' ? 1 : 0;
    }
    return dots <= 1;
}

} // namespace

NameKind fileNameKind(const char* name, int& error) {
    error = 0;
    if (!plainDosName(name)) {
        error = EINVAL;
        return NameKind::other;
    }
    const DosRegisters r = dosCall(GetAttributes, 0, 0, nameOffset(name));
    if (r.carry) {
        if (r.ax == FileNotFound) {
            return NameKind::nothing;
        }
        error = errnoOf(r.ax);
        return NameKind::other;
    }
    if (r.cx & DeviceAttribute) {
        return NameKind::device;
    }
    if (r.cx & DirectoryAttribute) {
        return NameKind::directory;
    }
    if (r.cx & VolumeLabel) {
        return NameKind::other;
    }
    return NameKind::file;
}

// DOS will not rename onto an existing name, so the old one goes first.
int fileRename(const char* from, const char* to) {
    const DosRegisters gone = dosCall(DeleteFile, 0, 0, nameOffset(to));
    if (gone.carry && gone.ax != FileNotFound) {
        return errnoOf(gone.ax);
    }
    DosRegisters r;
    r.ax = RenameFile;
    r.dx = nameOffset(from);
    r.di = nameOffset(to);
    interruptCall<DosServices>(r);
    return answer(r);
}

int fileDelete(const char* name) {
    return answer(dosCall(DeleteFile, 0, 0, nameOffset(name)));
}

namespace {

// A handle DOS made for `name`: kept, with its name, when it is a file; a
// device DOS opened under the name instead is closed untouched.
int madeFile(const DosRegisters& r, const char* name, int& handle) {
    handle = -1;
    if (r.carry) {
        return errnoOf(r.ax);
    }
    const DosRegisters info = dosCall(GetDeviceInformation, r.ax);
    if (!info.carry && (info.dx & handleIsDevice) != 0) {
        dosCall(CloseHandle, r.ax);
        return EINVAL;
    }
    handle = r.ax;
    if (handle < namedHandles) {
        std::snprintf(handleNames[handle], nameBytes, "%s", name);
    }
    return 0;
}

} // namespace

// Function 3Ch empties a file of that name; a read-only one fails (access
// denied), as does a directory.
int fileCreate(const char* name, int& handle) {
    if (!plainDosName(name)) {
        handle = -1;
        return EINVAL;
    }
    return madeFile(dosCall(CreateFile, 0, normalAttributes, nameOffset(name)), name, handle);
}

int fileCreateNew(const char* name, int& handle) {
    if (!plainDosName(name)) {
        handle = -1;
        return EINVAL;
    }
    return madeFile(dosCall(CreateNewFile, 0, normalAttributes, nameOffset(name)), name, handle);
}

// A short count with no error is a full disk.
int fileWrite(int handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t n = count < writeChunk ? count : writeChunk;
        const DosRegisters r = dosCall(WriteHandle, static_cast<std::uint16_t>(handle),
                                       static_cast<std::uint16_t>(n), nameOffset(bytes));
        if (r.carry) {
            return errnoOf(r.ax);
        }
        if (r.ax < n) {
            return ENOSPC;
        }
        bytes += n;
        count -= n;
    }
    return 0;
}

// DOS before 3.3 has no commit; its close writes everything out anyway.
int fileCommit(int handle) {
    const DosRegisters r = dosCall(CommitFile, static_cast<std::uint16_t>(handle));
    if (r.carry && r.ax == InvalidFunction) {
        return 0;
    }
    return answer(r);
}

int fileClose(int handle) {
    const int e = answer(dosCall(CloseHandle, static_cast<std::uint16_t>(handle)));
    if (handle >= 0 && handle < namedHandles) {
        handleNames[handle][0] = '\0';
    }
    return e;
}

// Only another task (a network, a multitasker) could take the name away.
bool fileStillNamed(int handle) {
    if (handle < 0 || handle >= namedHandles || handleNames[handle][0] == '\0') {
        return true;
    }
    return !dosCall(GetAttributes, 0, 0, nameOffset(handleNames[handle])).carry;
}

const char* fileErrorText(int error) {
    switch (error) {
    case EPERM:
        return "Operation not permitted";
    case ENOENT:
        return "No such file or directory";
    case EIO:
        return "Input/output error";
    case EBADF:
        return "Bad file descriptor";
    case ENOMEM:
        return "Cannot allocate memory";
    case EACCES:
        return "Permission denied";
    case EEXIST:
        return "File exists";
    case EISDIR:
        return "Is a directory";
    case EMFILE:
        return "Too many open files";
    case EINVAL:
        return "not a name DOS allows";
    case EFBIG:
        return "File too large";
    case ENOSPC:
        return "No space left on device";
    case EROFS:
        return "Read-only file system";
    case EDQUOT:
        return "Disk quota exceeded";
    default:
        return "Unknown error";
    }
}

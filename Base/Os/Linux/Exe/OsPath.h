#pragma once
// The program's paths on the file system. Inside the program a path uses "\" (both
// separators are accepted on the way in); the system gets UTF-8 with "/", and paths that
// come back from it use "\" again. Folders: the program's is the running executable's;
// user data, settings and temporary folders follow the XDG base directories and $TMPDIR.
// Nothing here changes the process's current folder except OsSetCurrentToProgramFolder.
// Building and splitting paths is Base/Rtl/Path.h.

#include <stdint.h>

template <class T>
class TArray;

constexpr unsigned MAX_PATH = 260;  // the program's path limit in UTF-16 units, terminator included

// Conversion at the system-call boundary. Both return false (and an empty dest) when the
// result does not fit.
bool OsPathToSystem(char* dest, unsigned destBytes, const char16_t* path);
bool OsPathFromSystem(char16_t* dest, unsigned destChars, const char* sysPath);

// Into the path's own text: after the last separator or drive colon, and the file name's last
// "." (the terminator when there is none).
const char16_t* PathFindFileName(const char16_t* path);
const char16_t* PathFindExtension(const char16_t* path);

// The full path, with "." and ".." resolved by name (the path need not exist); source and
// dest may be the same. False with dest emptied when it fails, does not fit or is empty.
bool PathFromString(char16_t* dest, const char16_t* source, unsigned destChars);
// path taken relative to baseFolder; false and an empty dest when baseFolder is not an
// enterable folder.
bool GetDir(char16_t* dest, const char16_t* path, unsigned destChars, const char16_t* baseFolder);
bool PathIsRelative(const char16_t* path);

enum : unsigned {
    PATH_RELATIVE_FLAG_NO_NORMALIZE = 2,  // take the argument as it stands
};
// The way from folder "from" to path "to"; false when they share no leading component.
bool PathMakeRelative(char16_t* dest, unsigned fromFlags, const char16_t* from, unsigned toFlags,
                      const char16_t* to, unsigned destChars);

// module null: the program file. Failures log and empty dest.
bool PathGetModuleName(void* module, char16_t* dest, unsigned destChars);
bool PathGetProgramName(char16_t* dest, unsigned destChars);

// The user's folders, without a trailing separator, created when missing; failures log and
// empty dest. chars must be at least MAX_PATH.
bool GetPersonalDir(char16_t* dest, unsigned chars);    // data: $XDG_DATA_HOME, else ~/.local/share
bool OsGetSettingsDir(char16_t* dest, unsigned chars);  // settings: $XDG_CONFIG_HOME, else ~/.config
// $TMPDIR, else /tmp, with a trailing separator.
void PathGetTempDir(char16_t* dest, unsigned destChars);

enum : unsigned {
    PATH_CREATE_FLAG_SKIP_ROOT = 1,       // leave the leading separators and first name alone
    PATH_CREATE_FLAG_REPORT_EXISTS = 2,   // an existing folder gives PATH_CREATE_EXISTS
    PATH_CREATE_FLAG_SYSTEM_ERROR = 4,    // return the system's error number instead
    PATH_CREATE_FLAG_NORMALIZE = 8,
};
enum : unsigned {
    PATH_CREATE_OK = 0,
    PATH_CREATE_FAILED = 1,
    PATH_CREATE_ACCESS_DENIED = 2,
    PATH_CREATE_NOT_A_FOLDER = 3,
    PATH_CREATE_EXISTS = 4,
};
// Creates the folder and every missing parent.
unsigned PathCreateDirectory(const char16_t* path, unsigned flags);

enum : unsigned {
    PATH_REMOVE_FLAG_PARENTS = 1,  // also each parent that becomes empty
    PATH_REMOVE_FLAG_NORMALIZE = 8,
};
// Removes an empty plain folder (never through a link); true when it was removed.
bool PathRemoveDirectories(const char16_t* path, unsigned flags);

enum : uint32_t {
    PATH_KIND_FILE = 1,
    PATH_KIND_DIRECTORY = 2,
    PATH_KIND_HIDDEN = 4,  // the name starts with "."
    PATH_KIND_SYSTEM = 8,  // never set here
};
enum : unsigned {
    PATH_FIND_FILES = 1,
    PATH_FIND_DIRECTORIES = 2,  // "." and ".." never
    PATH_FIND_HIDDEN = 4,
    PATH_FIND_SYSTEM = 8,
    PATH_FIND_RECURSE = 0x10,   // also when the pattern contains "**"
};
struct PathFindEntry {
    uint32_t kind;  // PATH_KIND_*
    uint32_t reserved;
    uint64_t size;
    uint64_t lastWriteTime;  // file time
    char16_t path[MAX_PATH];
};
static_assert(sizeof(PathFindEntry) == 544);

// Appends the entries matching the pattern's file name ("*" and "?", case ignored) in the
// pattern's folder; each path is that folder joined with the found name.
void PathFindFiles(TArray<PathFindEntry>* entries, const char16_t* pattern, unsigned flags);

bool OsFileExists(const char16_t* path);  // exists and is not a folder
bool OsFileDelete(const char16_t* path);
bool OsFileMove(const char16_t* from, const char16_t* to);  // replaces an existing file
bool OsCreateDirectory(const char16_t* path);              // one folder, its parent must exist
bool OsRemoveDirectory(const char16_t* path);
uint64_t OsDiskFreeSpace(const char16_t* path);  // bytes available to the caller; 0 on failure

bool OsGetCurrentDirectory(char16_t* dest, unsigned destChars);
bool OsSetCurrentDirectory(const char16_t* dir);
bool OsSetCurrentToProgramFolder();

// The program's arguments joined into one command line, quoted where needed.
const char16_t* OsGetCommandLine();

// The system's text for an error number, line breaks turned into spaces.
void OsFormatSystemMessage(int error, unsigned destChars, char16_t* dest);

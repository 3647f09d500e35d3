#pragma once
// Folder trees reached from an opened root folder only: every name is one entry of the folder
// it is opened in, no symbolic link is followed on the way (a link where a folder or file is
// expected fails the call), so nothing outside the root is read, written or removed. Names are
// UTF-8 entry names; a name with a slash, "." or ".." is refused.

#include <stdint.h>

#include <string>
#include <vector>

constexpr int OS_DIR_NONE = -1;

// The folder at a full path (made with its parents when create), or OS_DIR_NONE.
int OsDirOpenRoot(const char16_t* path, bool create);
// The sub-folder name of dir (made when create and missing), or OS_DIR_NONE.
int OsDirOpenAt(int dir, const char* name, bool create);
void OsDirClose(int dir);

struct OsDirEntry {
    std::string name;
    bool folder;  // else a regular file
};
// The folders and regular files of dir: links, other kinds and hidden entries (a leading dot)
// are left out.
void OsDirList(int dir, std::vector<OsDirEntry>* entries);

enum : unsigned {
    OS_DIR_READ_OK = 0,
    OS_DIR_READ_FAILED = 1,   // missing, a link, not a regular file or unreadable
    OS_DIR_READ_TOO_LONG = 2,  // longer than maxBytes
};
unsigned OsDirReadFile(int dir, const char* name, unsigned maxBytes, std::vector<uint8_t>* data);
// Writes a new file beside the target and moves it over the target, so a failed write leaves
// the old file as it was.
bool OsDirWriteFile(int dir, const char* name, const void* data, unsigned bytes);
bool OsDirExists(int dir, const char* name);
// Moves a file, failing when the target name is taken.
bool OsDirRenameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName);
bool OsDirDeleteFile(int dir, const char* name);

#pragma once
// Replacing the program file with a new image, in two hops: the running program writes the
// image beside itself as "<program>.tmp" and starts it; that copy puts itself in place of the
// program file and starts it; the program, on its next start, clears away the leftovers. A
// per-user lock file, "MG-Mutex-OsPatch" in the user's runtime folder, makes each hop wait
// until the process before it has gone. The program file has no extension ("Tn"); its
// temporary copy ends in ".tmp" and the numbered spares in ".000" to ".099".
//
// Every file is written under a temporary name in its folder and renamed into place, so a
// crash part-way leaves the old file whole; images are executable and never writable by
// other users. Nothing here stops the program: a failure is logged and reported.

#include <stddef.h>
#include <stdint.h>

// The companion file served beside a downloaded image: its build, its size and its detached
// signature, the whole record signed again. Ed25519; little-endian numbers.
struct OsPatchCompanion {
    uint8_t magic[8];  // OS_PATCH_COMPANION_MAGIC
    uint32_t build;
    uint32_t reserved;  // 0
    uint64_t imageBytes;
    uint8_t imageSignature[64];   // over the image
    uint8_t recordSignature[64];  // over every field above
};
static_assert(sizeof(OsPatchCompanion) == 152);
constexpr char OS_PATCH_COMPANION_MAGIC[8] = {'M', 'G', 'P', 'A', 'T', 'C', 'H', '1'};
constexpr unsigned OS_PATCH_KEY_BYTES = 32;

// The public key is a setting: 64 hexadecimal digits in the registry value "PatchKey" of
// "Software\Mossgate\Tarnwold", the machine's root first (Base/Os/Linux/Exe/OsReg.h).

enum OsPatchResult : unsigned {
    OS_PATCH_STARTED,         // the new image runs: end this process
    OS_PATCH_NO_KEY,          // no valid public key is set
    OS_PATCH_BAD_COMPANION,   // the companion is malformed or names another size
    OS_PATCH_BAD_SIGNATURE,   // the companion or the image does not verify
    OS_PATCH_OLDER_BUILD,     // the image's build is older than the running one
    OS_PATCH_WRITE_FAILED,    // the image could not be placed
    OS_PATCH_LAUNCH_FAILED,   // the placed image could not be started
    OS_PATCH_SAME_BUILD,      // the image is the running build: an update would start it for ever
    OS_PATCH_HANDED_OVER,     // this start is an update's hand-over, which updates nothing again
};
const char* OsPatchResultName(unsigned result);

// The check alone: OS_PATCH_STARTED when the image may be used (its build in *build): its
// build newer than runningBuild, or with sameBuildPasses (an installation) the same.
unsigned OsPatchCheck(const void* image, size_t bytes, const void* companion, size_t companionBytes,
                      uint32_t runningBuild, bool sameBuildPasses, uint32_t* build);

// A downloaded image: checked (only a newer build passes), then as OsPatchRun; never in a
// start that an update's hand-over made. Anything but OS_PATCH_STARTED has been logged and
// start-up goes on.
unsigned OsPatchRunDownloaded(const void* image, size_t bytes, const void* companion, size_t companionBytes,
                              uint32_t runningBuild, const char16_t* target, bool imageSwitch);

// An image the program already trusts (its own file, for the installer). The program path is
// target when that names an existing file, else the running program's. With bytes nonzero the
// image is written at the temporary name (a spare name when that cannot be replaced) and that
// is started; otherwise the program path is. The arguments are the relaunch arguments
// (Base/Os/Linux/Exe/OsArgs.h), plus "-image" with imageSwitch. On success the patch lock is
// kept and the caller ends the process; on failure it is released.
bool OsPatchRun(const void* image, size_t bytes, const char16_t* target, bool imageSwitch);

// First thing at start-up. False: this process was the temporary copy, has put itself in
// place and started the program, and is to end now. True: start-up goes on.
bool OsPatchContinue();

// True after OsPatchContinue in a process that an update's hand-over started (either hop):
// such a start updates the program no further, so that a server naming a program that is
// not the one it sends cannot make every start replace the program again. The mark travels
// in the environment variable MG_PATCH_HANDED_OVER and is taken out of it here.
bool OsPatchWasHandedOver();

// Starts the program file again with the relaunch arguments.
bool OsPatchRestart();

// Starts path with the relaunch arguments, plus "-image" with imageSwitch; nobody waits for it.
bool OsPatchLaunch(const char16_t* path, bool imageSwitch);

// Writes the file whole under a temporary name beside it and renames it into place, with
// mode (the permission bits) less the bits others could write with.
bool OsPatchWriteFile(const char16_t* path, const void* data, size_t bytes, unsigned mode);

// The program file's path for a running path: the temporary and spare suffixes taken off.
// False when the path is no copy (dest then holds the path unchanged).
bool OsPatchGetProgramPath(char16_t* dest, unsigned chars, const char16_t* running);

// Tests only: releases the patch lock that a successful run keeps until the process ends.
void IOsPatchUnlock();

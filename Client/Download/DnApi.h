#pragma once
// The download module: the game's face of the file client. At start-up it opens the local
// data archive and brings the program and the start-up manifest up to date; while the game
// runs, modules ask for data files through DownloadRequest and read the progress here.

#include "Client/Download/DnTrack.h"

#include <stdint.h>

// Request flags.
enum : uint32_t {
    DOWNLOAD_FLAG_CANCELABLE = 1,
    DOWNLOAD_FLAG_CLEAR_OPTIONAL = 2,
    DOWNLOAD_FLAG_NO_DEPENDENCIES = 4,
    DOWNLOAD_FLAG_LOW_PRIORITY = 8,
    DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10,
    DOWNLOAD_FLAG_ALL_FILES = 0x20,
    DOWNLOAD_FLAG_CANCELABLE_EXTRA = 0x10000,
};

// DownloadPollHeadless's states.
enum : unsigned {
    DOWNLOAD_HEADLESS_CONNECTING = 0,
    DOWNLOAD_HEADLESS_PROGRAM = 1,
    DOWNLOAD_HEADLESS_MANIFEST = 2,
    DOWNLOAD_HEADLESS_PROGRAM_WRITTEN = 3,
    DOWNLOAD_HEADLESS_COMPLETE = 4,
    DOWNLOAD_HEADLESS_FAILED = 5,
};

// The base id under which the program image's signed companion is served.
constexpr uint32_t DOWNLOAD_BASE_PROGRAM_COMPANION = 4103;

void DownloadSetMode(bool enabled);
bool DownloadIsEnabled();
bool DownloadIsActive();
// Start-up, on the default context: the single-instance check, then the data archive.
bool DownloadInit();
// Start-up's headless update; the caller then polls DownloadPollHeadless every 10 ms.
void DownloadStartSelfUpdate(bool image, unsigned nameFlags);
// Start-up's interactive update, in its window; true lets the game start.
bool DownloadStartUpdate(bool install, bool image, bool update, unsigned nameFlags);
unsigned DownloadPollHeadless();

// Result: the task sequence, or UINT32_MAX when refused while paused; 0 when nothing was
// submitted (batched, empty or disabled).
uint32_t DownloadRequest(unsigned count, const uint32_t* fileIds, uint32_t flags);
uint32_t DownloadSubmit(unsigned count, const uint32_t* fileIds, uint32_t flags);
void DownloadFlushBatch();
// 0 to 4; any other mode is the caller's mistake.
void DownloadSetUiMode(unsigned mode);
void DownloadSetPaused(bool paused);
bool DownloadIsPaused();
void DownloadDiscardRequests();
void DownloadPump();
void DownloadGetProgress(DownloadProgress* out);
unsigned DownloadGetPercent();

// Runs once every requested file is downloaded (whenFinished false) or once the file client
// has finished everything (true); at once when no download is active. The progress reads run
// the callbacks, on their own context, last added first.
typedef void (*DownloadCallback)();
void DownloadCallWhenDone(DownloadCallback callback, bool whenFinished);
void DownloadRemoveCallback(DownloadCallback callback);
// The same by list number: DOWNLOAD_CALLBACK_DOWNLOADED (every requested file downloaded) or
// DOWNLOAD_CALLBACK_FINISHED (the file client has finished everything); others are the
// caller's mistake.
enum : unsigned {
    DOWNLOAD_CALLBACK_DOWNLOADED = 1,
    DOWNLOAD_CALLBACK_FINISHED = 2,
};
void DownloadAddCallback(DownloadCallback callback, unsigned list);
// The start-up manifests for play: 1 and, at low priority, 2; or 1 alone. Both first drop the
// extra cancelable requests, cancelling what they have not finished.
void DownloadRequestManifests();
void DownloadRequestManifest();

// Destroys the update window when one is open.
void DownloadCloseDialog();
void DownloadShutdown();

// The steps the headless and the windowed update share. The program's task, and that of
// its companion in *companionTask; the start-up manifest's task (0 when it names no file
// a server knows); true when the new program runs and this process is to end.
uint32_t IDownloadRequestProgram(uint32_t* companionTask);
// Whether the program file the server names is to be fetched: another build than this
// one, and this start no update's hand-over (which is logged and goes on).
bool IDownloadProgramIsOutdated(uint32_t programFileId);
uint32_t IDownloadRequestStartupManifest(bool image);
bool IDownloadWriteProgram(uint32_t programFileId, bool image);
// The installer's: the downloaded program, checked as an update is, installed as target.
bool IDownloadInstallProgram(uint32_t programFileId, const char16_t* target, bool image);

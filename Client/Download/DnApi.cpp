#include "Client/Download/DnApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsInstance.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnError.h"
#include "Client/Download/DnSplash.h"
#include "Net/FileCli/FcApi.h"

#include <string.h>
#include <algorithm>
#include <vector>

namespace {

struct KeptRequest {
    std::vector<uint32_t> fileIds;
    uint32_t flags;
    uint32_t sequence;  // UINT32_MAX: refused while paused
};

}  // namespace

constexpr unsigned TEXT_ANOTHER_COPY = 11;

static bool s_disabled;
static bool s_started;
static std::vector<uint32_t> s_batch;
static uint32_t s_batchFlags;
static unsigned s_uiMode;
static bool s_paused;
static bool s_active;
static std::vector<KeptRequest> s_cancelable;
static std::vector<KeptRequest> s_cancelableExtra;
static unsigned s_headlessState;
static uint32_t s_headlessTask;
static uint32_t s_companionTask;
static bool s_image;
static std::vector<DownloadCallback> s_whenDownloaded;
static std::vector<DownloadCallback> s_whenFinished;

void DownloadSetMode(bool enabled) {
    s_disabled = !enabled;
    if (!enabled) {
        s_cancelable.clear();
        s_cancelableExtra.clear();
    }
}

bool DownloadIsEnabled() {
    return !s_disabled;
}

bool DownloadIsActive() {
    return s_active;
}

bool DownloadInit() {
    ASSERT(PropIsDefault());
    unsigned error = 0;
    if (OsInstanceMutexWait("Tarnwold Quellane", &error)) {
        if (error)
            LogWrite(LOG_TYPE_ERROR, "The single-instance check failed (error %u)", error);
        else
            LogWrite(LOG_TYPE_ERROR, "Another copy of the program is running");
        DnErrorShow(ConstTxtEmbGet(TEXT_ANOTHER_COPY));
        return false;
    }
    return DnArchiveOpen(true);
}

static void StartFileClient(unsigned nameFlags) {
    FileCliStart(DnArchiveGetInterface(), DnArchiveGetStaticInterface(), nameFlags);
    s_started = true;
}

void DownloadStartSelfUpdate(bool image, unsigned nameFlags) {
    StartFileClient(nameFlags);
    s_image = image;
    s_headlessState = DOWNLOAD_HEADLESS_CONNECTING;
    s_headlessTask = s_companionTask = 0;
}

// The manifest's files that a server knows: its placeholders name none.
static std::vector<uint32_t> KnownIds(unsigned manifest) {
    unsigned count = 0;
    const uint32_t* ids = ConstManifestGet(manifest, &count);
    std::vector<uint32_t> known;
    known.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        if (!ConstFileIdIsPlaceholder(ids[i]))
            known.push_back(ids[i]);
    return known;
}

static uint32_t RequestManifest(unsigned manifest, unsigned flags) {
    std::vector<uint32_t> known = KnownIds(manifest);
    return known.empty() ? 0 : FileCliAddTask(known.data(), (unsigned)known.size(), flags);
}

static std::vector<uint8_t> ReadArchiveFile(uint32_t id) {
    std::vector<uint8_t> bytes;
    if (HFile file = FileOpenId(id, FILE_OPEN_READ, nullptr)) {
        uint32_t count = 0;
        if (void* data = FileReadAll(file, &count)) {
            bytes.assign((const uint8_t*)data, (const uint8_t*)data + count);
            FileReleaseData(file, data);
        }
        HandleClose(file);
    }
    return bytes;
}

bool IDownloadWriteProgram(uint32_t programFileId, bool imageSwitch) {
    std::vector<uint8_t> image = ReadArchiveFile(programFileId);
    std::vector<uint8_t> companion = ReadArchiveFile(DOWNLOAD_BASE_PROGRAM_COMPANION);
    if (image.empty()) {
        LogWrite(LOG_TYPE_ERROR, "The downloaded program file %#x cannot be read", programFileId);
        return false;
    }
    // The running program's build is its file id: a server names a newer one.
    return OsPatchRunDownloaded(image.data(), image.size(), companion.data(), companion.size(),
                                ConstManifestGetProgramFileId(), nullptr, imageSwitch) == OS_PATCH_STARTED;
}

bool IDownloadInstallProgram(uint32_t programFileId, const char16_t* target, bool imageSwitch) {
    std::vector<uint8_t> image = ReadArchiveFile(programFileId);
    std::vector<uint8_t> companion = ReadArchiveFile(DOWNLOAD_BASE_PROGRAM_COMPANION);
    uint32_t build = 0;
    unsigned check = image.empty() ? (unsigned)OS_PATCH_BAD_COMPANION
                                   : OsPatchCheck(image.data(), image.size(), companion.data(), companion.size(),
                                                  ConstManifestGetProgramFileId(), true, &build);
    // The installer writes what it is given: only a signed image gets that far.
    if (check != OS_PATCH_STARTED) {
        LogWrite(LOG_TYPE_ERROR, "The downloaded program file %#x is not installed: %s", programFileId,
                 OsPatchResultName(check));
        return false;
    }
    return InInstallRun(image.data(), image.size(), target, imageSwitch);
}

bool IDownloadProgramIsOutdated(uint32_t programFileId) {
    if (programFileId == ConstManifestGetProgramFileId())
        return false;
    if (OsPatchWasHandedOver()) {
        LogWrite(LOG_TYPE_ERROR,
                 "The file server names program file %#x, but this start follows a self-update: the program is "
                 "not updated again before the next start",
                 programFileId);
        return false;
    }
    return true;
}

uint32_t IDownloadRequestStartupManifest(bool image) {
    return RequestManifest(0, 2u | (image ? (unsigned)FILECLI_TASK_ALL_FILES : 0u));
}

uint32_t IDownloadRequestProgram(uint32_t* companionTask) {
    uint32_t task = FileCliCheckProgramFile();
    const uint32_t companion = DOWNLOAD_BASE_PROGRAM_COMPANION;
    *companionTask = FileCliAddTask(&companion, 1, 2 | FILECLI_TASK_NO_DEPENDENCIES);
    return task;
}

static unsigned RequestStartupManifest() {
    s_headlessTask = IDownloadRequestStartupManifest(s_image);
    return DOWNLOAD_HEADLESS_MANIFEST;
}

bool DownloadStartUpdate(bool install, bool image, bool update, unsigned nameFlags) {
    if (s_disabled)
        return true;
    StartFileClient(nameFlags);
    DownloadFlushBatch();
    DownloadSetUiMode(0);
    return DnSplashRun(install, image, update);
}

static bool TaskEnded(uint32_t sequence, bool* failed) {
    EFileCliState state = FileCliGetTaskState(sequence);
    *failed = state == FILECLI_STATE_CONNECT_FAILURE;
    return state == FILECLI_STATE_DONE || *failed;
}

unsigned DownloadPollHeadless() {
    ASSERT(s_started);
    bool failed = false;
    switch (s_headlessState) {
        case DOWNLOAD_HEADLESS_CONNECTING: {
            DownloadPump();
            uint32_t programFileId = 0;
            EFileCliState state = FileCliGetState(&programFileId);
            if (state < FILECLI_STATE_DONE)
                break;
            if (!programFileId) {
                s_headlessState = DOWNLOAD_HEADLESS_FAILED;
            } else if (IDownloadProgramIsOutdated(programFileId)) {
                s_headlessTask = IDownloadRequestProgram(&s_companionTask);
                s_headlessState = DOWNLOAD_HEADLESS_PROGRAM;
            } else {
                s_headlessState = RequestStartupManifest();
            }
            break;
        }
        case DOWNLOAD_HEADLESS_PROGRAM: {
            DownloadPump();
            bool companionFailed = false;
            if (!TaskEnded(s_headlessTask, &failed) || !TaskEnded(s_companionTask, &companionFailed))
                break;
            if (failed) {
                s_headlessState = DOWNLOAD_HEADLESS_FAILED;
                break;
            }
            uint32_t programFileId = 0;
            FileCliGetState(&programFileId);
            // A refused image leaves this program running: it goes on with the data.
            s_headlessState = IDownloadWriteProgram(programFileId, s_image) ? DOWNLOAD_HEADLESS_PROGRAM_WRITTEN : RequestStartupManifest();
            break;
        }
        case DOWNLOAD_HEADLESS_MANIFEST:
            DownloadPump();
            if (!s_headlessTask || TaskEnded(s_headlessTask, &failed))
                s_headlessState = failed ? DOWNLOAD_HEADLESS_FAILED : DOWNLOAD_HEADLESS_COMPLETE;
            break;
        default:
            break;
    }
    return s_headlessState;
}

static unsigned Priority(uint32_t flags) {
    if (flags & DOWNLOAD_FLAG_HIGH_PRIORITY)
        return 2;
    return flags & DOWNLOAD_FLAG_LOW_PRIORITY ? 0 : 1;
}

uint32_t DownloadSubmit(unsigned count, const uint32_t* fileIds, uint32_t flags) {
    ASSERT(count && DownloadIsEnabled());
    ASSERT(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)));
    ASSERT(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || !ITrackIsLoadingScreenActive());
    if (s_paused && (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)))
        return UINT32_MAX;
    unsigned taskFlags = Priority(flags);
    if (flags & DOWNLOAD_FLAG_NO_DEPENDENCIES)
        taskFlags |= FILECLI_TASK_NO_DEPENDENCIES;
    if (flags & DOWNLOAD_FLAG_ALL_FILES)
        taskFlags |= FILECLI_TASK_ALL_FILES;
    s_active = true;
    return FileCliAddTask(fileIds, count, taskFlags);
}

static uint32_t SubmitAndKeep(unsigned count, const uint32_t* fileIds, uint32_t flags) {
    uint32_t sequence = DownloadSubmit(count, fileIds, flags);
    std::vector<KeptRequest>* list = flags & DOWNLOAD_FLAG_CANCELABLE_EXTRA ? &s_cancelableExtra
                                     : flags & DOWNLOAD_FLAG_CANCELABLE     ? &s_cancelable
                                                                            : nullptr;
    if (list)
        list->push_back({std::vector<uint32_t>(fileIds, fileIds + count), flags, sequence});
    if (flags & DOWNLOAD_FLAG_CLEAR_OPTIONAL)
        IDnTrackClearOptional();
    return sequence;
}

void DownloadFlushBatch() {
    if (s_batch.empty())
        return;
    std::vector<uint32_t> batch;
    batch.swap(s_batch);
    SubmitAndKeep((unsigned)batch.size(), batch.data(), s_batchFlags);
}

uint32_t DownloadRequest(unsigned count, const uint32_t* fileIds, uint32_t flags) {
    if (!count || s_disabled)
        return 0;
    if (!s_batch.empty() && (s_uiMode == 0 || flags != s_batchFlags))
        DownloadFlushBatch();
    if (s_uiMode != 0) {
        s_batch.insert(s_batch.end(), fileIds, fileIds + count);
        s_batchFlags = flags;
        return 0;
    }
    return SubmitAndKeep(count, fileIds, flags);
}

void DownloadSetUiMode(unsigned mode) {
    DownloadFlushBatch();
    uint32_t word = 0;
    switch (mode) {
        case 0:
        case 3:
            word = 1;
            break;
        case 1:
        case 2:
            word = 0x40000002;
            break;
        case 4:
            word = 0xC0000002;
            break;
        default:
            ASSERT_SWITCH(mode);
    }
    s_uiMode = mode;
    if (s_started)
        FileCliSetMode(word);
}

static void CheckKept(std::vector<KeptRequest>* list) {
    for (size_t i = 0; i < list->size();) {
        KeptRequest& r = (*list)[i];
        if (r.sequence != UINT32_MAX && FileCliGetTaskState(r.sequence) == FILECLI_STATE_DONE) {
            list->erase(list->begin() + (ptrdiff_t)i);
            continue;
        }
        if (r.sequence != UINT32_MAX)
            FileCliCancel(r.sequence);
        ++i;
    }
}

void DownloadSetPaused(bool paused) {
    s_paused = paused;
    if (paused) {
        CheckKept(&s_cancelable);
        CheckKept(&s_cancelableExtra);
        return;
    }
    for (std::vector<KeptRequest>* list : {&s_cancelable, &s_cancelableExtra})
        for (KeptRequest& r : *list)
            r.sequence = DownloadSubmit((unsigned)r.fileIds.size(), r.fileIds.data(), r.flags);
}

bool DownloadIsPaused() {
    return s_paused;
}

void DownloadDiscardRequests() {
    DownloadFlushBatch();
    for (std::vector<KeptRequest>* list : {&s_cancelable, &s_cancelableExtra}) {
        for (KeptRequest& r : *list)
            if (r.sequence != UINT32_MAX && FileCliGetTaskState(r.sequence) != FILECLI_STATE_DONE)
                FileCliCancel(r.sequence);
        list->clear();
    }
}

void DownloadPump() {
    DownloadFlushBatch();
    if (s_started)
        FileCliPump();
}

// Each callback leaves its array before it runs, so that it may add itself again.
static void RunCallbacks(std::vector<DownloadCallback>* callbacks) {
    while (!callbacks->empty()) {
        DownloadCallback callback = callbacks->back();
        callbacks->pop_back();
        callback();
    }
}

void DownloadGetProgress(DownloadProgress* out) {
    ASSERT(out);
    if (s_disabled) {
        *out = {};
        out->percent = 100;
        out->value = DNTRACK_VALUE_MAX;
        out->kind = DNTRACK_KIND_LOADING;
        return;
    }
    DownloadPump();
    FileCliProgress progress;
    EFileCliState state = FileCliGetProgress(&progress);
    IDnTrackCompute(state, progress, out);
    // Until the server has named the requested files, none of them counts as downloaded.
    if (progress.downloadIndex == progress.totalFileCount && !progress.waiting) {
        s_active = false;
        RunCallbacks(&s_whenDownloaded);
    }
    if (state == FILECLI_STATE_DONE) {
        if (!s_paused) {
            s_cancelable.clear();
            s_cancelableExtra.clear();
        }
        RunCallbacks(&s_whenFinished);
    }
}

void DownloadCallWhenDone(DownloadCallback callback, bool whenFinished) {
    ASSERT(callback);
    DownloadFlushBatch();
    if (!s_active) {
        callback();
        return;
    }
    std::vector<DownloadCallback>* callbacks = whenFinished ? &s_whenFinished : &s_whenDownloaded;
    if (std::find(callbacks->begin(), callbacks->end(), callback) == callbacks->end())
        callbacks->push_back(callback);
}

void DownloadAddCallback(DownloadCallback callback, unsigned list) {
    ASSERT_MSG(list == DOWNLOAD_CALLBACK_DOWNLOADED || list == DOWNLOAD_CALLBACK_FINISHED, "list");
    DownloadCallWhenDone(callback, list == DOWNLOAD_CALLBACK_FINISHED);
}

void DownloadRemoveCallback(DownloadCallback callback) {
    for (std::vector<DownloadCallback>* callbacks : {&s_whenDownloaded, &s_whenFinished})
        callbacks->erase(std::remove(callbacks->begin(), callbacks->end(), callback), callbacks->end());
}

static void DropExtraRequests() {
    for (KeptRequest& r : s_cancelableExtra)
        if (r.sequence != UINT32_MAX && FileCliGetTaskState(r.sequence) != FILECLI_STATE_DONE)
            FileCliCancel(r.sequence);
    s_cancelableExtra.clear();
}

// Through the ordinary request path, batched and kept as any request.
static void RequestManifestFiles(unsigned manifest, uint32_t flags) {
    std::vector<uint32_t> known = KnownIds(manifest);
    if (!known.empty())
        DownloadRequest((unsigned)known.size(), known.data(), flags);
}

void DownloadRequestManifests() {
    DropExtraRequests();
    RequestManifestFiles(1, DOWNLOAD_FLAG_CANCELABLE_EXTRA);
    RequestManifestFiles(2, DOWNLOAD_FLAG_CANCELABLE_EXTRA | DOWNLOAD_FLAG_LOW_PRIORITY);
}

void DownloadRequestManifest() {
    DropExtraRequests();
    RequestManifestFiles(1, 0);
}

void DownloadCloseDialog() {
    DnSplashClose();
}

unsigned DownloadGetPercent() {
    DownloadProgress progress;
    DownloadGetProgress(&progress);
    return progress.percent;
}

void DownloadShutdown() {
    DnSplashClose();
    if (s_started)
        FileCliStop();
    s_started = false;
    s_batch.clear();
    s_cancelable.clear();
    s_cancelableExtra.clear();
    s_whenDownloaded.clear();
    s_whenFinished.clear();
    s_active = false;
    DnArchiveClose();
}

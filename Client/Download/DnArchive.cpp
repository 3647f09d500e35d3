#include "Client/Download/DnArchive.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Time.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Services/Profile.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnDlg.h"
#include "Client/Download/DnError.h"

#include <string.h>
#include <string>

constexpr unsigned ARCHIVE_PATH_CHARS = 1024;
constexpr unsigned TEXT_ARCHIVE_FAILED = 10;
constexpr unsigned TEXT_OK = 13;
constexpr unsigned TEXT_INSTALLING = 24;
constexpr unsigned TEXT_INSERT_DISC = 25;
constexpr unsigned TEXT_VIRUS_SCANNER = 26;
// The disc window's bar moves at most this often while files are copied.
constexpr uint32_t DISC_REDRAW_MS = 500;
constexpr int PROMPT_WIDTH = 360;
constexpr int PROMPT_HEIGHT = 140;
// Discs of one series, at most: a larger count is no description of ours.
constexpr uint32_t DISC_COUNT_MAX = 99;

static unsigned s_archiveRefCount;
static HArchive s_archive;
static HArchive s_snapshot;
static ExeFile* s_archiveInterface;
static ExeFile* s_snapshotInterface;
static char16_t s_folder[ARCHIVE_PATH_CHARS];

void IDnArchiveSetFolder(const char16_t* folder) {
    s_folder[0] = 0;
    if (folder)
        StrCopy(s_folder, folder, ARCHIVE_PATH_CHARS);
}

static bool ArchivePath(char16_t* path, const char16_t* extension) {
    if (s_folder[0]) {
        StrCopy(path, s_folder, ARCHIVE_PATH_CHARS);
    } else {
        if (!PathGetProgramName(path, ARCHIVE_PATH_CHARS))
            return false;
        char16_t* slash = StrRChr(path, u'\\');
        if (!slash)
            return false;
        *slash = 0;
    }
    StrCat(path, u"\\", ARCHIVE_PATH_CHARS);
    StrCat(path, ProductGetShortName(), ARCHIVE_PATH_CHARS);
    StrCat(path, extension, ARCHIVE_PATH_CHARS);
    return true;
}

static void RepairProgress(unsigned done, unsigned total) {
    DnDlgRepairProgress(done, total);
}

bool DnArchiveOpen(bool open) {
    ++s_archiveRefCount;
    if (s_archive || !open)
        return true;
    char16_t path[ARCHIVE_PATH_CHARS];
    if (ArchivePath(path, u".snapshot")) {
        s_snapshot = FileOpenArchive(path, FILE_OPEN_READ, nullptr, nullptr);
        if (s_snapshot)
            FileRegisterArchive(s_snapshot);
    }
    uint32_t error = 0;
    if (!ArchivePath(path, u".dat") ||
        !(s_archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, RepairProgress))) {
        LogWrite(LOG_TYPE_ERROR, "The data archive cannot be opened (error %u)", error);
        char narrow[ARCHIVE_PATH_CHARS * 3];
        StrUtf16ToUtf8(narrow, sizeof(narrow), path);
        std::string message = ConstTxtEmbGet(TEXT_ARCHIVE_FAILED);
        size_t at = message.find("%S");
        if (at != std::string::npos)
            message.replace(at, 2, narrow);
        DnErrorShow(message.c_str());
        --s_archiveRefCount;
        if (s_snapshot)
            HandleClose(s_snapshot);
        s_snapshot = nullptr;
        return false;
    }
    // The archive keeps the file layer's own permissions: nothing here widens them.
    FileSetDefaultArchive(s_archive);
    s_archiveInterface = FileGetObject(s_archive);
    s_snapshotInterface = s_snapshot ? FileGetObject(s_snapshot) : nullptr;
    return true;
}

void DnArchiveClose() {
    ASSERT(s_archiveRefCount);
    if (--s_archiveRefCount || !s_archive)
        return;
    FileArchiveSetAutoFlush(s_archive, true);
    FileSetDefaultArchive(nullptr);
    HandleClose(s_archive);
    if (s_snapshot)
        HandleClose(s_snapshot);
    s_archive = s_snapshot = nullptr;
    s_archiveInterface = s_snapshotInterface = nullptr;
}

void DnArchiveSetAutoFlush(bool on) {
    ASSERT(s_archive && s_archiveRefCount);
    FileArchiveSetAutoFlush(s_archive, on);
}

ExeFile* DnArchiveGetInterface() {
    ASSERT(s_archiveInterface && s_archiveRefCount);
    return s_archiveInterface;
}

ExeFile* DnArchiveGetStaticInterface() {
    return s_snapshotInterface;
}

bool DnArchiveParseDiscInfo(const char16_t* text, unsigned chars, DnDiscInfo* info) {
    ASSERT(text && info);
    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text, chars);
    info->discBytes = ProfileGetUnsigned(profile, u"CDROM", u"Bytes", 1, 0);
    info->seriesBytes = ProfileGetUnsigned(profile, u"CDROM", u"Bytes", 1, 1);
    info->disc = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 0);
    info->discCount = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 1);
    info->chapter = ProfileGetUnsigned(profile, u"CDROM", u"Chapter", 0, 0);
    HandleClose(profile);
    const char* why = nullptr;
    if (!info->disc || !info->discCount || info->discCount > DISC_COUNT_MAX)
        why = "a disc count of none or too many";
    else if (info->disc > info->discCount)
        why = "a disc number beyond the disc count";
    else if (!info->discBytes || !info->seriesBytes || info->discBytes > info->seriesBytes)
        why = "disc bytes of none or beyond the series";
    if (why) {
        LogWrite(LOG_TYPE_ERROR, "CDROM.ini: %s", why);
        return false;
    }
    return true;
}

static bool ReadDiscInfo(const char16_t* discFolder, DnDiscInfo* info) {
    char16_t path[ARCHIVE_PATH_CHARS];
    StrCopy(path, discFolder, ARCHIVE_PATH_CHARS);
    StrCat(path, u"\\..\\CDROM.ini", ARCHIVE_PATH_CHARS);
    if (!PathFromString(path, path, ARCHIVE_PATH_CHARS))
        return false;
    HFile file = FileOpenPath(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    char16_t* text = FileReadText(file, &bytes);
    bool ok = text && bytes && DnArchiveParseDiscInfo(text, bytes / sizeof(char16_t), info);
    if (text)
        FileReleaseData(file, text);
    HandleClose(file);
    return ok;
}

unsigned IDnArchiveDiscPercent(uint64_t sectionStart, uint64_t done, uint64_t total, uint64_t discBytes,
                               uint64_t seriesBytes) {
    if (!seriesBytes)
        return 100;
    double at = (double)sectionStart + (total ? (double)done / (double)total * (double)discBytes : 0.0);
    double percent = at / (double)seriesBytes * 100.0;
    return percent >= 100.0 ? 100u : (unsigned)percent;
}

namespace {

// "Please insert disc %u." with OK: true when OK was pressed, false when it was closed.
bool PromptForDisc(uint32_t disc) {
    DnDlg prompt(PROMPT_WIDTH, PROMPT_HEIGHT);
    char line[128];
    StrPrintfA(line, sizeof(line), ConstTxtEmbGet(TEXT_INSERT_DISC), disc);
    prompt.Add(DnCtlFill({0, 0, PROMPT_WIDTH, PROMPT_HEIGHT}, 0xFF1F2433u));
    prompt.Add(DnCtlLabel(0, {20, 20, 340, 80}, DNDLG_TEXT_COLOUR, OS_TEXT_WRAP | DNCTL_TEXT_SIZE_1, line));
    prompt.Add(DnCtlButton(DNDLG_ID_OK, {260, 96, 340, 124}, ConstTxtEmbGet(TEXT_OK)));
    if (!prompt.Open(true))
        return false;
    while (!prompt.IsDone() && prompt.IsOpen() && OsWindowPump(true)) {
    }
    bool ok = prompt.IsDone();
    prompt.Destroy();
    return ok;
}

struct DiscCopy {
    DnDlg* window;
    uint32_t lastRedrawMs;
    uint64_t sectionStart;
    uint64_t discBytes;
    uint64_t seriesBytes;
};

int DiscCopyProgress(void* param, uint64_t done, uint64_t total) {
    DiscCopy* copy = (DiscCopy*)param;
    // The system's clock: the copy runs inside one event dispatch, where the context's
    // clock stands still.
    uint32_t now = TimeGetSystemMs();
    if (now - copy->lastRedrawMs > DISC_REDRAW_MS) {
        copy->lastRedrawMs = now;
        copy->window->SetValue(DNDLG_ID_PROGRESS, IDnArchiveDiscPercent(copy->sectionStart, done, total,
                                                                        copy->discBytes, copy->seriesBytes));
        copy->window->Idle();
        for (int i = 0; i < 32 && copy->window->IsOpen() && OsWindowPump(false); ++i) {
        }
    }
    return copy->window->IsOpen() ? 1 : 0;
}

// The disc's archive: the short name, then the disc's number from the second on.
HArchive OpenDiscArchive(const char16_t* discFolder, uint32_t disc) {
    char16_t path[ARCHIVE_PATH_CHARS];
    if (disc > 1)
        StrPrintf(path, ARCHIVE_PATH_CHARS, u"%s\\%s%u.dat", discFolder, ProductGetShortName(), disc);
    else
        StrPrintf(path, ARCHIVE_PATH_CHARS, u"%s\\%s.dat", discFolder, ProductGetShortName());
    return FileOpenArchive(path, FILE_OPEN_READ, nullptr, nullptr);
}

}  // namespace

bool DnArchiveInstallFromDisc() {
    char16_t discFolder[ARCHIVE_PATH_CHARS] = {};
    InGetCdPath(discFolder, ARCHIVE_PATH_CHARS);
    if (!discFolder[0])
        return true;
    DnDlgSdl sdl;
    if (!sdl.Ok())
        return false;
    DnDlg window(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    DnDlgAddClassicBackground(&window);
    window.Add(DnCtlLabel(0, {60, 262, 502, 290}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_INSTALLING)));
    window.Add(DnCtlLabel(0, {60, 290, 502, 310}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_VIRUS_SCANNER)));
    window.Add(DnCtlPercentBar(DNDLG_ID_PROGRESS, {80, 316, 432, 340}));
    if (!window.Open(true))
        return false;
    window.Idle();

    bool aborted = false;
    DiscCopy copy = {&window, TimeGetSystemMs(), 0, 0, 0};
    uint32_t discCount = 0, chapter = 0;
    for (uint32_t disc = 1; !aborted; ++disc) {
        DnDiscInfo info;
        // The description must name this disc of the series begun with the first.
        while (!ReadDiscInfo(discFolder, &info) || info.disc != disc || (disc > 1 && info.chapter != chapter))
            if (!PromptForDisc(disc)) {
                aborted = true;
                break;
            }
        if (aborted)
            break;
        if (disc == 1) {
            copy.seriesBytes = info.seriesBytes;
            discCount = info.discCount;
            chapter = info.chapter;
        }
        HArchive source;
        while (!(source = OpenDiscArchive(discFolder, disc)))
            if (!PromptForDisc(disc)) {
                aborted = true;
                break;
            }
        if (aborted)
            break;
        ExeArchiveListing* listing = nullptr;
        unsigned count = 0;
        ExeFileArchiveListFiles(FileGetObject(source), &listing, &count);
        copy.discBytes = info.discBytes;
        bool canceled = false;
        if (count)
            ExeFileArchiveCopyFiles(FileGetObject(source), DnArchiveGetInterface(), listing, count, DiscCopyProgress,
                                    &copy, &canceled);
        MemFree(listing);
        HandleClose(source);
        if (canceled || !window.IsOpen()) {
            aborted = true;
            break;
        }
        copy.sectionStart += info.discBytes;
        // The sizes come from the disc: a series they do not add up to is only logged.
        if (copy.sectionStart >= copy.seriesBytes && disc < discCount)
            LogWrite(LOG_TYPE_ERROR, "CDROM.ini: the discs so far hold more than the series");
        if (disc >= discCount)
            break;
    }
    if (window.IsOpen()) {
        window.SetValue(DNDLG_ID_PROGRESS, aborted ? window.Find(DNDLG_ID_PROGRESS)->value : 100);
        window.Idle();
    }
    window.Destroy();
    if (aborted) {
        LogWrite(LOG_TYPE_ERROR, "The installation from discs was given up");
        return false;
    }
    InSetChapter(chapter);
    return true;
}

#include "Client/Download/DnArchive.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnDlg.h"

#include <string.h>
#include <string>

constexpr unsigned ARCHIVE_PATH_CHARS = 1024;
constexpr unsigned TEXT_ARCHIVE_FAILED = 10;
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

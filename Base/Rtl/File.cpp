#include "Base/Rtl/File.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Prop.h"

#include <algorithm>
#include <stddef.h>
#include <vector>

static constexpr uint32_t FILE_KEY = HandleKey("file");

class CFileObject : public CRefObject {
public:
    ~CFileObject() override;

    // The checks, written over the members so that a stop names them as they stand here.
    void CheckKind() const { ASSERT((m_archive != NULL) != (m_standalone != NULL)); }
    void CheckArchive() const { ASSERT(m_archive); }
    void CheckFileId() const { ASSERT(m_fileId); }
    void CheckRead() const { ASSERT(m_flags & FILE_OPEN_READ); }
    void CheckWrite() const { ASSERT(m_flags & FILE_OPEN_WRITE); }
    void CheckOpened() const { ASSERT(m_opened); }
    void CheckLocked() const { ASSERT(m_lockCount); }

    ExeFile* m_archive = nullptr;
    ExeFile* m_standalone = nullptr;
    uint32_t m_fileId = 0;
    unsigned m_stream = 0;
    unsigned m_flags = 0;
    uintptr_t m_opened = 0;
    unsigned m_lockCount = 0;
};

static CFileObject* s_defaultArchive;
static std::vector<CFileObject*>& s_archives = *new std::vector<CFileObject*>;

CFileObject::~CFileObject() {
    ASSERT(!m_lockCount);
    if (this == s_defaultArchive) {
        ASSERT(PropIsDefault());
        s_defaultArchive = nullptr;
    }
    auto registered = std::find(s_archives.begin(), s_archives.end(), this);
    if (registered != s_archives.end()) {
        ASSERT(PropIsDefault());
        s_archives.erase(registered);
    }
    if (m_archive && m_fileId) {
        ExeFileArchiveCloseFile(m_archive, m_fileId, m_stream, &m_opened);
        ExeFileArchiveRelease(m_archive);
    } else if (m_archive) {
        ExeFileArchiveRelease(m_archive);
    } else {
        ASSERT(m_standalone);
        ExeFileClose(m_standalone);
    }
}

static void SetError(uint32_t* error, uint32_t value) {
    if (error)
        *error = value;
}

static CFileObject* GetFile(HFile file) {
    CFileObject* filePtr = (CFileObject*)HandleGetObject(file, FILE_KEY);
    ASSERT(filePtr);
    filePtr->CheckKind();
    return filePtr;
}

static CFileObject* GetArchive(HArchive archive) {
    CFileObject* archivePtr = archive ? GetFile(archive) : s_defaultArchive;
    ASSERT(archivePtr);
    archivePtr->CheckArchive();
    return archivePtr;
}

void MakeArchiveFilePath(char16_t* out, uint32_t fileId) {
    MakeArchiveFileStreamPath(out, fileId, 0);
}

void MakeArchiveFileStreamPath(char16_t* out, uint32_t fileId, unsigned stream) {
    ASSERT(fileId);
    ArchivePathFromId(out, fileId, stream);
}

uint32_t ExtractArchiveFileId(const char16_t* data, unsigned* stream) {
    ASSERT(data);
    return ArchivePathToId(data, stream);
}

static bool FullPath(char16_t* out, const char16_t* path) {
    return PathFromString(out, path, MAX_PATH);
}

HArchive FileOpenArchive(const char16_t* path, unsigned flags, uint32_t* error, ExeArchiveProgressProc progress) {
    ASSERT(path);
    ASSERT(!ExtractArchiveFileId(path, nullptr));
    char16_t full[MAX_PATH];
    if (!FullPath(full, path)) {
        SetError(error, FILE_OPEN_ERROR_FULL_PATH);
        return nullptr;
    }
    ExeFile* archive = ExeFileArchiveOpen(full, flags, error, progress);
    if (!archive)
        return nullptr;
    CFileObject* object = new CFileObject;
    object->m_archive = archive;
    object->m_flags = ExeFileArchiveGetFlags(archive);
    return HandleCreate(object, "HArchive", FILE_KEY);
}

void FileSetDefaultArchive(HArchive archive) {
    ASSERT(PropIsDefault());
    if (!archive) {
        s_defaultArchive = nullptr;
        return;
    }
    CFileObject* object = GetFile(archive);
    object->CheckArchive();
    s_defaultArchive = object;
}

void FileRegisterArchive(HArchive archive) {
    ASSERT(PropIsDefault());
    CFileObject* object = GetFile(archive);
    object->CheckArchive();
    s_archives.push_back(object);
}

bool FileArchiveHasFile(HArchive archive, uint32_t fileId, unsigned stream) {
    if (archive)
        return ExeFileArchiveFindFile(GetArchive(archive)->m_archive, fileId, stream);
    if (s_defaultArchive && ExeFileArchiveFindFile(s_defaultArchive->m_archive, fileId, stream))
        return true;
    for (size_t i = s_archives.size(); i--;)
        if (ExeFileArchiveFindFile(s_archives[i]->m_archive, fileId, stream))
            return true;
    return false;
}

bool FileArchiveHasPath(const char16_t* path) {
    unsigned stream;
    uint32_t fileId = ExtractArchiveFileId(path, &stream);
    return fileId && FileArchiveHasFile(nullptr, fileId, stream);
}

bool FileArchiveDelete(HArchive archive, uint32_t fileId) {
    return ExeFileArchiveDelete(GetArchive(archive)->m_archive, fileId);
}

bool FileArchiveGetIdRange(HArchive archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT(lowest);
    ASSERT(highest);
    *lowest = *highest = 0;
    if (archive)
        return ExeFileArchiveGetIdRange(GetArchive(archive)->m_archive, fileId, lowest, highest);
    if (s_defaultArchive && ExeFileArchiveGetIdRange(s_defaultArchive->m_archive, fileId, lowest, highest))
        return true;
    for (CFileObject* object : s_archives)
        if (ExeFileArchiveGetIdRange(object->m_archive, fileId, lowest, highest))
            return true;
    return false;
}

void FileArchiveSetAutoFlush(HArchive archive, bool on) {
    ExeFileArchiveSetAutoFlush(GetArchive(archive)->m_archive, on);
}

bool FileArchiveLink(HArchive archive, uint32_t linkId, uint32_t existingId) {
    return ExeFileArchiveLink(GetArchive(archive)->m_archive, linkId, existingId);
}

bool FileArchiveWaitCommitted(HArchive archive) {
    return ExeFileArchiveWaitCommitted(GetArchive(archive)->m_archive);
}

static HFile OpenIn(CFileObject* sourcePtr, uint32_t fileId, unsigned stream, unsigned flags) {
    const CFileObject& source = *sourcePtr;
    uintptr_t opened = 0;
    if (!ExeFileArchiveOpenFile(source.m_archive, fileId, stream, flags, &opened))
        return nullptr;
    ASSERT(source.m_archive);
    ASSERT(fileId);
    ASSERT(!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source.m_flags));
    ExeFileArchiveAddRef(source.m_archive);
    CFileObject* object = new CFileObject;
    object->m_archive = source.m_archive;
    object->m_fileId = fileId;
    object->m_stream = stream;
    object->m_flags = flags;
    object->m_opened = opened;
    return HandleCreate(object, "HFile", FILE_KEY);
}

HFile FileOpenArchiveId(HArchive archive, uint32_t fileId, unsigned stream, unsigned flags, uint32_t* error) {
    ASSERT(fileId);
    CFileObject* source = archive ? GetFile(archive) : s_defaultArchive;
    if (!source && (!archive && s_archives.empty())) {
        SetError(error, FILE_OPEN_ERROR_ARGUMENT);
        return nullptr;
    }
    if (source) {
        source->CheckArchive();
        if (HFile file = OpenIn(source, fileId, stream, flags)) {
            SetError(error, FILE_SUCCESS);
            return file;
        }
    }
    if (!archive && !(flags & FILE_OPEN_WRITE)) {
        for (size_t i = s_archives.size(); i--;) {
            if (HFile file = OpenIn(s_archives[i], fileId, stream, flags)) {
                SetError(error, FILE_SUCCESS);
                return file;
            }
        }
    }
    SetError(error, FILE_OPEN_ERROR_NOT_IN_ARCHIVE);
    return nullptr;
}

HFile FileOpenId(uint32_t fileId, unsigned flags, uint32_t* error) {
    return FileOpenArchiveId(nullptr, fileId, 0, flags, error);
}

HFile FileOpenPath(const char16_t* path, unsigned flags, uint32_t* error) {
    ASSERT(path);
    if (!path) {
        SetError(error, FILE_OPEN_ERROR_ARGUMENT);
        return nullptr;
    }
    unsigned stream;
    if (uint32_t fileId = ExtractArchiveFileId(path, &stream))
        return FileOpenArchiveId(nullptr, fileId, stream, flags, error);
    char16_t full[MAX_PATH];
    if (!FullPath(full, path)) {
        SetError(error, FILE_OPEN_ERROR_FULL_PATH);
        return nullptr;
    }
    ExeFile* standalone = ExeFileOpen(full, flags, error);
    if (!standalone)
        return nullptr;
    CFileObject* object = new CFileObject;
    object->m_standalone = standalone;
    object->m_flags = flags;
    return HandleCreate(object, "HFile", FILE_KEY);
}

bool FileDelete(const char16_t* path, uint32_t* error) {
    ASSERT(path);
    if (uint32_t fileId = ExtractArchiveFileId(path, nullptr)) {
        if (!s_defaultArchive) {
            SetError(error, FILE_OPEN_ERROR_ARGUMENT);
            return false;
        }
        bool existed = ExeFileArchiveDelete(s_defaultArchive->m_archive, fileId);
        SetError(error, existed ? (uint32_t)FILE_SUCCESS : (uint32_t)FILE_OPEN_ERROR_NOT_IN_ARCHIVE);
        return existed;
    }
    char16_t full[MAX_PATH];
    if (!FullPath(full, path)) {
        SetError(error, FILE_OPEN_ERROR_FULL_PATH);
        return false;
    }
    return ExeFileDelete(full, error);
}

uint64_t FileGetSize(HFile file) {
    CFileObject* object = GetFile(file);
    if (object->m_standalone)
        return ExeFileGetSize(object->m_standalone);
    object->CheckRead();
    uint32_t bytes = 0;
    void* data = ExeFileArchiveReadStream(object->m_opened, &bytes);
    ExeFileFreeData(data);
    return bytes;
}

bool FileIsReadDone(HFile file) {
    CFileObject* object = GetFile(file);
    object->CheckRead();
    if (object->m_standalone)
        return ExeFileIsReadDone(object->m_standalone);
    object->CheckFileId();
    return !object->m_opened || ExeFileArchiveIsStreamReadDone(object->m_opened);
}

void* FileReadAll(HFile file, uint32_t* bytes) {
    ASSERT(bytes);
    CFileObject* object = GetFile(file);
    object->CheckRead();
    void* data;
    if (object->m_standalone) {
        data = ExeFileReadAll(object->m_standalone, bytes);
    } else {
        object->CheckOpened();
        data = ExeFileArchiveReadStream(object->m_opened, bytes);
    }
    ++object->m_lockCount;
    return data;
}

char16_t* FileReadText(HFile file, uint32_t* bytes) {
    ASSERT(bytes);
    uint32_t raw = 0;
    void* data = FileReadAll(file, &raw);
    return ExeFileDataToText(data, raw, bytes);
}

void FileReleaseData(HFile file, void* data) {
    CFileObject* object = GetFile(file);
    object->CheckRead();
    object->CheckLocked();
    --object->m_lockCount;
    ExeFileFreeData(data);
}

bool FileWrite(HFile file, const void* buffer, uint32_t bytes) {
    ASSERT(buffer);
    CFileObject* object = GetFile(file);
    object->CheckWrite();
    if (object->m_standalone) {
        ExeFileWrite(object->m_standalone, buffer, bytes, (object->m_flags & FILE_OPEN_REPLACE_SAFELY) != 0);
        return true;
    }
    return ExeFileArchiveWriteFile(object->m_archive, object->m_fileId, object->m_stream, buffer, bytes, 0,
                                   &object->m_opened);
}

ExeFile* FileGetObject(HFile file) {
    CFileObject* object = GetFile(file);
    return object->m_archive ? object->m_archive : object->m_standalone;
}

#include "Engine/Gr/GrTextureFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgMip.h"

namespace {

struct FileCache {
    THash<CIGrTextureFile, GrTextureFileKey> names{&CIGrTextureFile::m_hashLink};
    TList<CIGrTextureFile> loadQueue{&CIGrTextureFile::m_queueLink};
    uint32_t frame = 0;
    // By GR_TEXTURE_FILE_* result, then the message of a file that cannot be opened.
    const char* messages[4];
};

FileCache s_caches[GR_TEXTURE_FILE_KINDS] = {
    {.messages = {nullptr, "Texture '%s' format unrecognized", "Texture '%s' dimensions too small",
                  "Texture '%s' dimensions not a power of two"}},
    {.messages = {nullptr, "Cube texture '%s' format unrecognized", "Cube texture '%s' dimensions too small",
                  "Cube texture '%s' dimensions not a power of two"}},
};
const char* const s_notFound[GR_TEXTURE_FILE_KINDS] = {"Texture '%s' file not found",
                                                       "Cube texture '%s' file not found"};

FileCache& CacheOf(const CIGrTextureFile* entry) {
    return s_caches[entry->m_kind];
}

}  // namespace

// One DXT1 block whose end colours are equal and every index 3: fully transparent.
static const uint8_t s_placeholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

unsigned GrTextureFileKey::GetHash() const {
    return StrHashI(m_name) ^ m_keyFlag;
}

bool GrTextureFileKey::operator==(const GrTextureFileKey& other) const {
    return m_keyFlag == other.m_keyFlag && !StrCmpI(m_name, other.m_name);
}

CIGrTextureFile::CIGrTextureFile(const char16_t* name, uint32_t keyFlag, CIGrTextureData* data, uint32_t kind)
    : m_kind(kind), m_frameStamp(s_caches[kind].frame), m_data(data), m_file(nullptr), m_inCache(false) {
    ASSERT(kind < GR_TEXTURE_FILE_KINDS);
    m_name = StrDup(name);
    m_keyFlag = keyFlag;
}

CIGrTextureFile::~CIGrTextureFile() {
    if (m_file)
        HandleClose(m_file);
    if (m_inCache)
        CacheOf(this).names.Unlink(this);
    m_queueLink.Unlink();
    MemFree((void*)m_name);
}

// Messages name an archive file by its id.
static void LogFileError(const char* format, const char16_t* name) {
    unsigned stream = 0;
    char text[512];
    if (uint32_t fileId = ExtractArchiveFileId(name, &stream))
        snprintf(text, sizeof(text), "%#08x", fileId);
    else
        StrUtf16ToUtf8(text, sizeof(text), name);
    LogWrite(LOG_TYPE_ERROR, format, text);
}

void CIGrTexture2dData::SetPlaceholder() {
    m_valid = 0;
    MemFree(m_bits);
    m_bits = nullptr;
    void* block = (void*)s_placeholderBlock;
    SetImage(&block, GR_FORMAT_DXT1, Coord2u{4, 4}, 1, 1, false, nullptr);
}

void CIGrTexture2dData::Reload(bool force) {
    ASSERT(m_file);
    m_ready = 0;
    IGrTextureFileRequeue(m_file);
    char text[512];
    StrUtf16ToUtf8(text, sizeof(text), m_file->m_name);
    LogWrite(LOG_TYPE_DEBUG, "CIGrTexture2dData::Reload() Forcing reload of texture data from file '%s'", text);
    if (force && m_file->m_file)
        IGrTextureFileLoad(m_file, true, nullptr);
}

static bool IsPow2(uint32_t side) {
    return !(side & (side - 1));
}

uint32_t IGrTextureFileCheckImage(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t kept) {
    if (dims.x < 4 || dims.y < 4)
        return GR_TEXTURE_FILE_TOO_SMALL;
    if (!IsPow2(dims.x) || !IsPow2(dims.y))
        return GR_TEXTURE_FILE_NOT_POW2;
    if (format >= GR_FORMATS || (ImgFmtClassify(format) & IMG_FMT_PALETTED))
        return GR_TEXTURE_FILE_UNRECOGNIZED;
    if (!levels || (levels < kept && !ImgMipFind(format)))
        return GR_TEXTURE_FILE_UNRECOGNIZED;
    return GR_TEXTURE_FILE_OK;
}

uint32_t CIGrTexture2dData::SetImageFromFile(const void* contents, uint32_t bytes) {
    void** bits = nullptr;
    unsigned format = GR_FORMATS, levels = 0;
    Coord2u dims = {0, 0};
    if (!contents || !GrImageLoad(contents, bytes, &bits, nullptr, &format, &dims, &levels))
        return GR_TEXTURE_FILE_UNRECOGNIZED;
    uint32_t problem = IGrTextureFileCheckImage(format, dims, levels, KeptLevels(dims, levels));
    if (problem) {
        if (bits)
            GrImageFree(bits);
        return problem;
    }
    // A chain the data does not keep as it is (partial, or more than one level for
    // one-level data) is copied; the decoded block is freed either way.
    SetImage(bits, format, dims, levels, levels, true, nullptr);
    return GR_TEXTURE_FILE_OK;
}

bool IGrTextureFileLoad(CIGrTextureFile* entry, bool force, uint32_t* bytesRead) {
    if (!entry->m_queueLink.IsLinked())
        return true;
    FileCache& cache = CacheOf(entry);
    CIGrTextureData* data = entry->m_data;
    if (!entry->m_file) {
        entry->m_file = FileOpenPath(entry->m_name, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
        if (!entry->m_file) {
            unsigned stream = 0;
            // An archive file may still arrive.
            if (ExtractArchiveFileId(entry->m_name, &stream))
                return true;
            cache.loadQueue.Unlink(entry);
            LogFileError(s_notFound[entry->m_kind], entry->m_name);
            data->SetPlaceholder();
            return false;
        }
        cache.loadQueue.Link(entry);
    }
    if (!force && !FileIsReadDone(entry->m_file))
        return true;

    uint32_t bytes = 0;
    void* contents = FileReadAll(entry->m_file, &bytes);
    if (bytesRead)
        *bytesRead += bytes;
    uint32_t problem = data->SetImageFromFile(contents, bytes);
    if (contents)
        FileReleaseData(entry->m_file, contents);
    HandleClose(entry->m_file);
    entry->m_file = nullptr;
    cache.loadQueue.Unlink(entry);
    if (problem) {
        LogFileError(cache.messages[problem], entry->m_name);
        data->SetPlaceholder();
    }
    return true;
}

bool IGrTextureFileIsReadPending(const CIGrTextureFile* entry) {
    return entry->m_queueLink.IsLinked() && entry->m_file;
}

bool IGrTextureFileDetach(CIGrTextureFile* entry) {
    if (entry->m_inCache) {
        CacheOf(entry).names.Unlink(entry);
        entry->m_inCache = false;
    }
    if (entry->m_queueLink.IsLinked())
        return false;
    delete entry;
    return true;
}

void IGrTextureFileDelete(CIGrTextureFile* entry) {
    delete entry;
}

HGrTexture GrTextureCreateFromFile(const char16_t* fileName, uint32_t flags) {
    const char16_t* filename = fileName;
    ASSERT(filename);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    uint32_t keyFlag = (flags & GR_TEXTURE_ONE_LEVEL) ? 0u : 1u;
    CIGrTextureFile* entry = IGrTextureFileFind(GR_TEXTURE_FILE_2D, fileName, keyFlag);
    CIGrTexture2dData* data;
    bool created = false;
    if (entry) {
        data = static_cast<CIGrTexture2dData*>(entry->m_data);
        if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) &&
            (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
            if (data->m_valid && !data->m_bits && data->m_ready)
                data->Reload(false);
            data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
        }
        data->m_flags |= CIGrTexture2dData::NormalizeFlags(flags);
    } else {
        data = new CIGrTexture2dData(flags);
        entry = IGrTextureFileAdd(GR_TEXTURE_FILE_2D, fileName, keyFlag, data);
        created = true;
    }
    CIGrTexture* instance;
    if ((flags & GR_TEXTURE_ENABLE_MODIFICATION) || !data->m_readOnlyTexture)
        instance = new CIGrTexture(data, !(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    else
        instance = data->m_readOnlyTexture;
    HGrTexture texture = IGrTextureCreateHandle(instance);
    if (created) {
        if (IGrTextureFileLoad(entry, false, nullptr)) {
            ASSERT(!data->m_file);
            data->m_file = entry;
        } else {
            delete entry;
        }
    }
    return texture;
}

CIGrTextureFile* IGrTextureFileFind(uint32_t kind, const char16_t* name, uint32_t keyFlag) {
    GrTextureFileKey key = {name, keyFlag};
    return s_caches[kind].names.Find(key);
}

CIGrTextureFile* IGrTextureFileAdd(uint32_t kind, const char16_t* name, uint32_t keyFlag, CIGrTextureData* data) {
    CIGrTextureFile* entry = new CIGrTextureFile(name, keyFlag, data, kind);
    s_caches[kind].names.Add(entry);
    entry->m_inCache = true;
    s_caches[kind].loadQueue.Link(entry);
    return entry;
}

void IGrTextureFileRequeue(CIGrTextureFile* entry) {
    CacheOf(entry).loadQueue.Link(entry);
}

void IGrTextureFileStep(uint32_t kind) {
    FileCache& cache = s_caches[kind];
    ++cache.frame;
    uint32_t bytes = 0;
    while (CIGrTextureFile* entry = cache.loadQueue.Head()) {
        if (cache.frame - entry->m_frameStamp < GR_TEXTURE_FILE_RETRY_FRAMES)
            break;
        entry->m_frameStamp = cache.frame;
        cache.loadQueue.Link(entry);
        // A failure here is a file that went away before its bits were reloaded: the load
        // has made the texture the placeholder, and the entry stays with its data.
        IGrTextureFileLoad(entry, false, &bytes);
        if (bytes >= GR_TEXTURE_FILE_FRAME_BYTES)
            break;
    }
}

uint32_t IGrTextureFileGetKindFrame(uint32_t kind) {
    return s_caches[kind].frame;
}

void IGrTextureFileEndFrame() {
    IGrTextureFileStep(GR_TEXTURE_FILE_2D);
}

uint32_t IGrTextureFileGetFrame() {
    return IGrTextureFileGetKindFrame(GR_TEXTURE_FILE_2D);
}

#include "Engine/Gr/GrTextureFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Gr/GrImage.h"

static THash<CIGrTextureFile, GrTextureFileKey> s_cache(&CIGrTextureFile::m_hashLink);
static TList<CIGrTextureFile> s_loadQueue(&CIGrTextureFile::m_queueLink);
static uint32_t s_frame;

// One DXT1 block whose end colours are equal and every index 3: fully transparent.
static const uint8_t s_placeholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

unsigned GrTextureFileKey::GetHash() const {
    return StrHashI(m_name) ^ m_keyFlag;
}

bool GrTextureFileKey::operator==(const GrTextureFileKey& other) const {
    return m_keyFlag == other.m_keyFlag && !StrCmpI(m_name, other.m_name);
}

CIGrTextureFile::CIGrTextureFile(const char16_t* name, uint32_t keyFlag, CIGrTexture2dData* data)
    : m_frameStamp(s_frame), m_data(data), m_file(nullptr), m_inCache(false) {
    m_name = StrDup(name);
    m_keyFlag = keyFlag;
}

CIGrTextureFile::~CIGrTextureFile() {
    if (m_file)
        HandleClose(m_file);
    if (m_inCache)
        s_cache.Unlink(this);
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
    s_loadQueue.Link(m_file);
    char text[512];
    StrUtf16ToUtf8(text, sizeof(text), m_file->m_name);
    LogWrite(LOG_TYPE_DEBUG, "CIGrTexture2dData::Reload() Forcing reload of texture data from file '%s'", text);
    if (force && m_file->m_file)
        IGrTextureFileLoad(m_file, true, nullptr);
}

static bool IsPow2(uint32_t side) {
    return !(side & (side - 1));
}

bool IGrTextureFileLoad(CIGrTextureFile* entry, bool force, uint32_t* bytesRead) {
    if (!entry->m_queueLink.IsLinked())
        return true;
    CIGrTexture2dData* data = entry->m_data;
    if (!entry->m_file) {
        entry->m_file = FileOpenPath(entry->m_name, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
        if (!entry->m_file) {
            unsigned stream = 0;
            // An archive file may still arrive.
            if (ExtractArchiveFileId(entry->m_name, &stream))
                return true;
            s_loadQueue.Unlink(entry);
            LogFileError("Texture '%s' file not found", entry->m_name);
            data->SetPlaceholder();
            return false;
        }
        s_loadQueue.Link(entry);
    }
    if (!force && !FileIsReadDone(entry->m_file))
        return true;

    uint32_t bytes = 0;
    void* contents = FileReadAll(entry->m_file, &bytes);
    if (bytesRead)
        *bytesRead += bytes;
    void** bits = nullptr;
    unsigned format = GR_FORMATS, levels = 0;
    Coord2u dims = {0, 0};
    bool decoded = contents && GrImageLoad(contents, bytes, &bits, nullptr, &format, &dims, &levels);
    if (contents)
        FileReleaseData(entry->m_file, contents);
    HandleClose(entry->m_file);
    entry->m_file = nullptr;
    s_loadQueue.Unlink(entry);

    const char* problem = nullptr;
    if (!decoded)
        problem = "Texture '%s' format unrecognized";
    else if (dims.x < 4 || dims.y < 4)
        problem = "Texture '%s' dimensions too small";
    else if (!IsPow2(dims.x) || !IsPow2(dims.y))
        problem = "Texture '%s' dimensions not a power of two";
    else if (format >= GR_FORMATS || (ImgFmtClassify(format) & IMG_FMT_PALETTED))
        problem = "Texture '%s' format unrecognized";
    if (problem) {
        if (bits)
            GrImageFree(bits);
        LogFileError(problem, entry->m_name);
        data->SetPlaceholder();
        return true;
    }
    // A chain the data does not keep as it is (partial, or more than one level for
    // one-level data) is copied; the decoded block is freed either way.
    data->SetImage(bits, format, dims, levels, levels, true, nullptr);
    return true;
}

bool IGrTextureFileIsReadPending(const CIGrTextureFile* entry) {
    return entry->m_queueLink.IsLinked() && entry->m_file;
}

bool IGrTextureFileDetach(CIGrTextureFile* entry) {
    if (entry->m_inCache) {
        s_cache.Unlink(entry);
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
    GrTextureFileKey key = {fileName, (flags & GR_TEXTURE_ONE_LEVEL) ? 0u : 1u};
    CIGrTextureFile* entry = s_cache.Find(key);
    CIGrTexture2dData* data;
    bool created = false;
    if (entry) {
        data = entry->m_data;
        if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) &&
            (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
            if (data->m_valid && !data->m_bits && data->m_ready)
                data->Reload(false);
            data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
        }
        data->m_flags |= CIGrTexture2dData::NormalizeFlags(flags);
    } else {
        data = new CIGrTexture2dData(flags);
        entry = new CIGrTextureFile(fileName, key.m_keyFlag, data);
        s_cache.Add(entry);
        entry->m_inCache = true;
        s_loadQueue.Link(entry);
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

void IGrTextureFileEndFrame() {
    ++s_frame;
    uint32_t bytes = 0;
    while (CIGrTextureFile* entry = s_loadQueue.Head()) {
        if (s_frame - entry->m_frameStamp < GR_TEXTURE_FILE_RETRY_FRAMES)
            break;
        entry->m_frameStamp = s_frame;
        s_loadQueue.Link(entry);
        // A failure here is a file that went away before its bits were reloaded: the load
        // has made the texture the placeholder, and the entry stays with its data.
        IGrTextureFileLoad(entry, false, &bytes);
        if (bytes >= GR_TEXTURE_FILE_FRAME_BYTES)
            break;
    }
}

uint32_t IGrTextureFileGetFrame() {
    return s_frame;
}

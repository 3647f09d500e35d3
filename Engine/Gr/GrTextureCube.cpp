#include "Engine/Gr/GrTextureCube.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMip.h"

#include <string.h>

#define GRTC_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

static unsigned s_textureCubeCount;

// One DXT1 block whose end colours are equal and every index 3: fully transparent.
static const uint8_t s_placeholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

static uint32_t LevelSide(uint32_t side, uint32_t level) {
    uint32_t s = level < 32 ? side >> level : 0;
    return s ? s : 1;
}

CIGrTextureCubeData::CIGrTextureCubeData(uint32_t flags)
    : m_bits(nullptr),
      m_dims{0, 0},
      m_file(nullptr),
      m_flags(CIGrTexture2dData::NormalizeFlags(flags)),
      m_format(GR_FORMATS),
      m_levels(0),
      m_ownerCount(0),
      m_readOnlyTexture(nullptr),
      m_ready(0),
      m_recreatePending(0),
      m_valid(1) {
    IGrIdObjectAssignId(this, DDI_ID_TEXTURE);
    ++s_textureCubeCount;
}

CIGrTextureCubeData::~CIGrTextureCubeData() {
    MemFree(m_bits);
    m_bits = nullptr;
    if (m_file)
        IGrTextureFileDelete(m_file);
    m_file = nullptr;
    ASSERT(s_textureCubeCount);
    --s_textureCubeCount;
    // The id-object destruction that follows frees the driver id on every device.
}

void CIGrTextureCubeData::AddOwner(CIGrTexture* instance, bool readOnly) {
    if (!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION))
        ASSERT(!m_ownerCount);
    IncRef();
    ++m_ownerCount;
    if (readOnly) {
        ASSERT(!m_readOnlyTexture);
        m_readOnlyTexture = instance;
    }
}

void CIGrTextureCubeData::RemoveOwner(CIGrTexture* instance) {
    if (m_readOnlyTexture == instance)
        m_readOnlyTexture = nullptr;
    ASSERT(m_ownerCount);
    --m_ownerCount;
    DecRef();
}

void CIGrTextureCubeData::GetInfo(uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    if (!m_ready && m_file && IGrTextureFileIsReadPending(m_file))
        IGrTextureFileLoad(m_file, true, nullptr);
    m_recreatePending = 0;
    if (m_bits || IsRenderTarget()) {
        dims[0] = m_dims[0];
        dims[1] = m_dims[1];
        *levels = m_levels;
    } else {
        dims[0] = dims[1] = 4;
        *levels = 1;
    }
    *flags = m_flags;
}

uint32_t CIGrTextureCubeData::GetFormat() {
    return m_bits || IsRenderTarget() ? m_format : (uint32_t)GR_FORMAT_DXT1;
}

bool CIGrTextureCubeData::CheckDimsError(const Coord2u& dims) {
    return CIGrTexture2dData::CheckDimsError(dims);
}

uint32_t CIGrTextureCubeData::KeptLevels(const Coord2u& dims, uint32_t requested) const {
    if (requested && (m_flags & GR_TEXTURE_FORCE_MIP_LEVELS))
        return requested;
    if (m_flags & GR_TEXTURE_ONE_LEVEL)
        return 1;
    return ImgCalcLevelCount(dims);
}

void CIGrTextureCubeData::FreeDriverIdOnce() {
    if (m_recreatePending)
        return;
    m_recreatePending = 1;
    GrIdFree(DDI_ID_TEXTURE, m_id);
}

void CIGrTextureCubeData::SetImage(void*** faces, uint32_t format, const Coord2u& dims, uint32_t provided,
                                   uint32_t requested, bool transfer, bool* rejected) {
    ASSERT(!m_bits);
    uint32_t levels = KeptLevels(dims, requested);
    bool adopt = faces && transfer && ImgMemValidateCube(faces, format, dims, levels);
    if (rejected)
        *rejected = transfer && !adopt;
    m_format = format;
    m_dims[0] = dims.x;
    m_dims[1] = dims.y;
    m_levels = levels;
    if (adopt) {
        m_bits = faces;
    } else if (faces && !IsRenderTarget()) {
        m_bits = ImgMemAllocUnpaletted(format, dims, levels);
        ASSERT(m_bits);
        for (unsigned face = 0; face < IMG_MEM_FACES; ++face)
            IGrTextureCopyLevels(m_bits[face], faces[face], format, dims, provided < levels ? provided : levels);
    }
    if (faces && transfer && !adopt)
        MemFree(faces);
    if (m_bits && provided && provided < levels)
        for (unsigned face = 0; face < IMG_MEM_FACES; ++face)
            ImgMipGenerate(m_bits[face], format, &dims, nullptr, provided, levels);
    m_ready = 1;
    FreeDriverIdOnce();
}

void CIGrTextureCubeData::SetPlaceholder() {
    m_valid = 0;
    MemFree(m_bits);
    m_bits = nullptr;
    m_format = GR_FORMAT_DXT1;
    m_dims[0] = m_dims[1] = 4;
    Coord2u dims = {4, 4};
    m_levels = (m_flags & GR_TEXTURE_ONE_LEVEL) ? 1 : ImgCalcLevelCount(dims);
    if (!IsRenderTarget()) {
        m_bits = ImgMemAllocUnpaletted(GR_FORMAT_DXT1, dims, m_levels);
        ASSERT(m_bits);
        for (unsigned face = 0; face < IMG_MEM_FACES; ++face) {
            memcpy(m_bits[face][0], s_placeholderBlock, sizeof(s_placeholderBlock));
            if (m_levels > 1)
                ImgMipGenerate(m_bits[face], GR_FORMAT_DXT1, &dims, nullptr, 1, m_levels);
        }
    }
    m_ready = 1;
    FreeDriverIdOnce();
}

uint32_t CIGrTextureCubeData::SetImageFromFile(const void* contents, uint32_t bytes) {
    void*** faces = nullptr;
    unsigned format = GR_FORMATS, levels = 0;
    Coord2u dims = {0, 0};
    if (!contents || !GrImageLoadCube(contents, bytes, &faces, &format, &dims, &levels))
        return GR_TEXTURE_FILE_UNRECOGNIZED;
    uint32_t problem = IGrTextureFileCheckImage(format, dims, levels, KeptLevels(dims, levels));
    // Faces are square: a decoder giving anything else is not a cube map this can hold.
    if (!problem && dims.x != dims.y)
        problem = GR_TEXTURE_FILE_UNRECOGNIZED;
    if (problem) {
        MemFree(faces);
        return problem;
    }
    bool transferRejected = false;
    SetImage(faces, format, dims, levels, levels, true, &transferRejected);
    // The decoder's memory is exactly what the data keeps unless fewer levels are kept.
    if (transferRejected)
        GRTC_CHECK(levels != m_levels, "!transferRejected");
    return GR_TEXTURE_FILE_OK;
}

void CIGrTextureCubeData::GetFaceLevel(uint32_t face, uint32_t level, void** bits, uint32_t* format,
                                       Coord2u* dims) const {
    if (m_bits) {
        GRTC_CHECK(level < m_levels, "level < m_levels");
        *bits = m_bits[face][level];
        *format = m_format;
        *dims = {LevelSide(m_dims[0], level), LevelSide(m_dims[1], level)};
    } else {
        *bits = nullptr;
        *format = GR_FORMATS;
        *dims = {LevelSide(4, level), LevelSide(4, level)};
    }
}

static HGrTextureCube CreateHandle(CIGrTexture* instance) {
    ASSERT(PropIsInteractive());
    return HandleCreate(instance, "HGrTextureCube", GR_TEXTURE_ACCESS_KEY);
}

HGrTextureCube GrTextureCubeCreate(void*** bits, uint32_t format, const Coord2u& dims, uint32_t levels,
                                   uint32_t flags) {
    ASSERT(bits);
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(!CIGrTextureCubeData::CheckDimsError(dims));
    ASSERT(levels);
    ASSERT(!(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    CIGrTextureCubeData* data = new CIGrTextureCubeData(flags);
    bool rejected = false;
    data->SetImage(bits, format, dims, levels, levels, (flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0, &rejected);
    if (rejected)
        LogWrite(LOG_TYPE_DEBUG, "GrTextureCubeCreate(): Transfer of cube texture ownership rejected (%ux%u, %u levels)",
                 dims.x, dims.y, levels);
    return CreateHandle(new CIGrTexture(static_cast<CIGrTextureData*>(data), true));
}

HGrTextureCube GrTextureCubeCreateFromFile(const char16_t* fileName, uint32_t flags) {
    const char16_t* filename = fileName;
    ASSERT(filename);
    ASSERT(!(flags & GR_TEXTURE_CURSOR));
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    ASSERT(!(flags & GR_TEXTURE_ENABLE_MODIFICATION));
    uint32_t keyFlag = (flags & GR_TEXTURE_ONE_LEVEL) ? 0u : 1u;
    CIGrTextureFile* entry = IGrTextureFileFind(GR_TEXTURE_FILE_CUBE, fileName, keyFlag);
    CIGrTextureCubeData* data;
    bool created = false;
    if (entry) {
        data = static_cast<CIGrTextureCubeData*>(entry->m_data);
        data->m_flags |= CIGrTexture2dData::NormalizeFlags(flags);
    } else {
        data = new CIGrTextureCubeData(flags);
        entry = IGrTextureFileAdd(GR_TEXTURE_FILE_CUBE, fileName, keyFlag, data);
        created = true;
    }
    CIGrTexture* instance = data->m_readOnlyTexture;
    if (!instance)
        instance = new CIGrTexture(static_cast<CIGrTextureData*>(data), true);
    HGrTextureCube texture = CreateHandle(instance);
    if (created) {
        if (IGrTextureFileLoad(entry, false, nullptr)) {
            ASSERT(!data->m_file);
            data->m_file = entry;
        } else {
            IGrTextureFileDelete(entry);
        }
    }
    return texture;
}

CIGrTexture* IGrTextureCubeGet(HGrTextureCube texture) {
    return IGrTextureGet(texture);
}

void IGrTextureCubeEndFrame() {
    IGrTextureFileStep(GR_TEXTURE_FILE_CUBE);
}

unsigned IGrTextureCubeGetFrame() {
    return IGrTextureFileGetKindFrame(GR_TEXTURE_FILE_CUBE);
}

unsigned IGrTextureCubeGetCount() {
    return s_textureCubeCount;
}

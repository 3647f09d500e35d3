#include "Engine/Gr/GrTexture.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Engine/Gr/Img/ImgSample.h"

#include <string.h>

#define GRTX_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

static unsigned s_textureCount;
static unsigned s_switchCount;

static uint32_t LevelSide(uint32_t side, uint32_t level) {
    uint32_t s = level < 32 ? side >> level : 0;
    return s ? s : 1;
}

uint32_t CIGrTexture2dData::NormalizeFlags(uint32_t flags) {
    flags &= ~GR_TEXTURE_TRANSFER_OWNERSHIP;
    if (flags & (GR_TEXTURE_CURSOR | DDI_TEXTURE_RENDER_TARGET))
        flags |= GR_TEXTURE_ONE_LEVEL;
    if (flags & GR_TEXTURE_ONE_LEVEL)
        flags |= GR_TEXTURE_FULL_SIZE;
    if (flags & GR_TEXTURE_ENABLE_MODIFICATION)
        flags |= GR_TEXTURE_BLIT_SOURCE;
    return flags;
}

CIGrTexture2dData::CIGrTexture2dData(uint32_t flags)
    : m_bits(nullptr),
      m_dims{0, 0},
      m_dirtyRect{0, 0, 0, 0},
      m_file(nullptr),
      m_flags(NormalizeFlags(flags)),
      m_format(GR_FORMATS),
      m_levels(0),
      m_ownerCount(0),
      m_readOnlyTexture(nullptr),
      m_ready(0),
      m_recreatePending(0),
      m_valid(1),
      m_modHead(nullptr),
      m_modTail(nullptr) {
    IGrIdObjectAssignId(this, DDI_ID_TEXTURE);
    ++s_textureCount;
}

CIGrTexture2dData::~CIGrTexture2dData() {
    IGrTextureModDestroyAll(this);
    MemFree(m_bits);
    m_bits = nullptr;
    if (m_file)
        IGrTextureFileDelete(m_file);
    m_file = nullptr;
    ASSERT(s_textureCount);
    --s_textureCount;
    m_dirtyLink.Unlink();
    m_pendingLink.Unlink();
    // The id-object destruction that follows frees the driver id on every device.
}

void CIGrTexture2dData::AddOwner(CIGrTexture* instance, bool readOnly) {
    if (!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION))
        ASSERT(!m_ownerCount);
    IncRef();
    ++m_ownerCount;
    if (readOnly) {
        ASSERT(!m_readOnlyTexture);
        m_readOnlyTexture = instance;
    }
}

void CIGrTexture2dData::RemoveOwner(CIGrTexture* instance) {
    if (m_readOnlyTexture == instance)
        m_readOnlyTexture = nullptr;
    ASSERT(m_ownerCount);
    --m_ownerCount;
    if (!m_ownerCount)
        IGrTextureModDiscard(this);
    DecRef();
}

void CIGrTexture2dData::ReleaseBits() {
    GRTX_CHECK(!m_modHead, "!m_modHead");
    GRTX_CHECK(m_flags & DDI_TEXTURE_TRANSFER_DEVICE, "m_flags & DDI_TEXTURE_TRANSFER_DEVICE");
    GRTX_CHECK(!(m_flags & GR_TEXTURE_BLIT_SOURCE), "!(m_flags & GR_TEXTURE_BLIT_SOURCE)");
    GRTX_CHECK(!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION), "!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION)");
    GRTX_CHECK(m_file, "m_file");
    MemFree(m_bits);
    m_bits = nullptr;
}

CIGrTexture2dData* CIGrTexture2dData::Duplicate(uint32_t flags) {
    GRTX_CHECK(!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE), "!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE)");
    CIGrTexture2dData* copy = new CIGrTexture2dData(flags);
    copy->m_valid = m_valid;
    if (!m_modHead && m_ready)
        IGrTextureModCopy(copy, this);
    else
        IGrTextureModQueueCopy(copy, this);
    return copy;
}

void CIGrTexture2dData::Prepare() {
    if (!m_ready && m_file && IGrTextureFileIsReadPending(m_file))
        IGrTextureFileLoad(m_file, true, nullptr);
    IGrTextureModApply(this, true);
}

void CIGrTexture2dData::GetInfo(uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    if (!IsReady())
        Prepare();
    m_recreatePending = 0;
    ReloadIfReleased(true);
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

uint32_t CIGrTexture2dData::GetFormat() {
    ReloadIfReleased(false);
    return m_bits || IsRenderTarget() ? m_format : (uint32_t)GR_FORMAT_DXT1;
}

bool CIGrTexture2dData::DetachForWrite() {
    if (m_ownerCount > 1)
        return false;
    if (m_file && IGrTextureFileDetach(m_file))
        m_file = nullptr;
    return true;
}

void CIGrTexture2dData::GetLevel(uint32_t level, void** bits, uint32_t* format, Coord2u* dims) {
    GRTX_CHECK(!(m_flags & DDI_TEXTURE_RENDER_TARGET), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
    if (m_bits)
        GRTX_CHECK(level < m_levels, "level < m_levels");
    else
        ReloadIfReleased(true);
    if (m_bits) {
        *bits = m_bits[level];
        *format = m_format;
        *dims = {LevelSide(m_dims[0], level), LevelSide(m_dims[1], level)};
    } else {
        *bits = nullptr;
        *format = GR_FORMATS;
        *dims = {LevelSide(4, level), LevelSide(4, level)};
    }
}

bool CIGrTexture2dData::CheckDimsError(const Coord2u& dims) {
    auto bad = [](uint32_t side) { return side < 4 || (side & (side - 1)); };
    return bad(dims.x) || bad(dims.y);
}

void CIGrTexture2dData::SetImage(void** bits, uint32_t format, const Coord2u& dims, uint32_t provided,
                                 uint32_t requested, bool transfer, bool* rejected) {
    ASSERT(!m_bits);
    if ((m_flags & GR_TEXTURE_CURSOR) && (dims.x != GR_CURSOR_SIZE || dims.y != GR_CURSOR_SIZE)) {
        LogWrite(LOG_TYPE_ERROR, "Cursor dimensions must be %ux%u", GR_CURSOR_SIZE, GR_CURSOR_SIZE);
        if (bits && transfer)
            MemFree(bits);
        return;
    }
    uint32_t levels = KeptLevels(dims, requested);
    bool adopt = bits && transfer && ImgMemValidate(bits, format, dims, levels, false);
    if (rejected)
        *rejected = transfer && !adopt;
    m_format = format;
    m_dims[0] = dims.x;
    m_dims[1] = dims.y;
    m_levels = levels;
    if (adopt) {
        m_bits = bits;
    } else if (bits && !IsRenderTarget()) {
        m_bits = ImgMemAlloc(format, dims, levels, nullptr);
        ASSERT(m_bits);
        IGrTextureCopyLevels(m_bits, bits, format, dims, provided < levels ? provided : levels);
        if (transfer)
            MemFree(bits);
    }
    if (m_bits && provided && provided < levels)
        ImgMipGenerate(m_bits, format, &dims, nullptr, provided, levels);
    m_ready = 1;
    Invalidate();
    IGrTextureModApply(this, false);
}

uint32_t CIGrTexture2dData::KeptLevels(const Coord2u& dims, uint32_t requested) const {
    if (requested && (m_flags & GR_TEXTURE_FORCE_MIP_LEVELS))
        return requested;
    if (m_flags & GR_TEXTURE_ONE_LEVEL)
        return 1;
    return ImgCalcLevelCount(dims);
}

void IGrTextureCopyLevels(void** dest, void* const* source, uint32_t format, const Coord2u& dims, uint32_t levels) {
    for (uint32_t level = 0; level < levels; ++level)
        memcpy(dest[level], source[level], (size_t)ImgCalcFormatLevelSize(format, dims, level));
}

void CIGrTexture2dData::Invalidate() {
    if (m_recreatePending)
        return;
    m_recreatePending = 1;
    m_dirtyLink.Unlink();
    GrIdFree(DDI_ID_TEXTURE, m_id);
}

void CIGrTexture2dData::ReloadIfReleased(bool force) {
    if (m_valid && m_ready && !m_bits && (m_flags & DDI_TEXTURE_TRANSFER_DEVICE) && m_file)
        Reload(force);
}

CIGrTexture::CIGrTexture(CIGrTexture2dData* data, bool readOnly)
    : m_object(data), m_data(data), m_releaseCallback(nullptr), m_releaseContext(nullptr) {
    ASSERT(data);
    data->AddOwner(this, readOnly);
}

CIGrTexture::CIGrTexture(CIGrTextureData* object, bool readOnly)
    : m_object(object), m_data(dynamic_cast<CIGrTexture2dData*>(object)), m_releaseCallback(nullptr),
      m_releaseContext(nullptr) {
    ASSERT(object);
    object->AddOwner(this, readOnly);
}

CIGrTexture::~CIGrTexture() {
    if (m_releaseCallback)
        m_releaseCallback(this, m_releaseContext);
    m_object->RemoveOwner(this);
}

static void CheckFormatAndDims(uint32_t format, const Coord2u& dims) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(!CIGrTexture2dData::CheckDimsError(dims));
}

HGrTexture IGrTextureCreateHandle(CIGrTexture* instance) {
    ASSERT(PropIsInteractive());
    return HandleCreate(instance, "HGrTexture", GR_TEXTURE_ACCESS_KEY);
}

static CIGrTexture* NewInstance(CIGrTexture2dData* data) {
    return new CIGrTexture(data, !(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION));
}

static CIGrTexture* CreateFromBits(const char* caller, void** bits, uint32_t format, const Coord2u& dims,
                                   uint32_t levels, uint32_t flags) {
    ASSERT(bits);
    CheckFormatAndDims(format, dims);
    ASSERT(levels);
    ASSERT(PropIsInteractive());
    CIGrTexture2dData* data = new CIGrTexture2dData(flags);
    bool rejected = false;
    data->SetImage(bits, format, dims, levels, levels, (flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0, &rejected);
    if (rejected)
        LogWrite(LOG_TYPE_DEBUG, "%s: Transfer of texture ownership rejected (%ux%u, %u levels)", caller, dims.x,
                 dims.y, levels);
    return NewInstance(data);
}

HGrTexture GrTextureCreate(void** bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    return IGrTextureCreateHandle(CreateFromBits("GrTextureCreate()", bits, format, dims, levels, flags));
}

CIGrTexture* IGrTextureCreate(void** bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    CIGrTexture* instance = CreateFromBits("IGrTextureCreate()", bits, format, dims, levels, flags);
    instance->IncRef();
    return instance;
}

HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    CheckFormatAndDims(format, dims);
    ASSERT(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS));
    ASSERT(PropIsInteractive());
    CIGrTexture2dData* data = new CIGrTexture2dData(flags | GR_TEXTURE_ENABLE_MODIFICATION);
    if ((data->m_flags & GR_TEXTURE_CURSOR) && (dims.x != GR_CURSOR_SIZE || dims.y != GR_CURSOR_SIZE)) {
        LogWrite(LOG_TYPE_ERROR, "Cursor dimensions must be %ux%u", GR_CURSOR_SIZE, GR_CURSOR_SIZE);
    } else {
        data->m_format = format;
        data->m_dims[0] = dims.x;
        data->m_dims[1] = dims.y;
        if (levels && (data->m_flags & GR_TEXTURE_FORCE_MIP_LEVELS))
            data->m_levels = levels;
        else if (data->m_flags & GR_TEXTURE_ONE_LEVEL)
            data->m_levels = 1;
        else
            data->m_levels = ImgCalcLevelCount(dims);
        // The bits come with the first modification that writes pixels.
        data->m_ready = 1;
        data->Invalidate();
        IGrTextureModApply(data, false);
    }
    return IGrTextureCreateHandle(NewInstance(data));
}

HGrTexture GrTextureCreateRenderTargetFormat(const Coord2u& dims, uint32_t format, bool priority) {
    // Render targets take the window's size, which is rarely a power of two (a resize
    // already allows any size).
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(dims.x && dims.y);
    ASSERT(PropIsInteractive());
    uint32_t flags = DDI_TEXTURE_RENDER_TARGET | GR_TEXTURE_FORCE_MIP_LEVELS | GR_TEXTURE_FULL_SIZE;
    if (priority)
        flags |= GR_TEXTURE_PRIORITY;
    CIGrTexture2dData* data = new CIGrTexture2dData(flags);
    data->m_format = format;
    data->m_dims[0] = dims.x;
    data->m_dims[1] = dims.y;
    data->m_levels = 1;
    data->m_ready = 1;
    data->Invalidate();
    return IGrTextureCreateHandle(NewInstance(data));
}

HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha) {
    return GrTextureCreateRenderTargetFormat(dims, alpha ? GR_FORMAT_ARGB_8888 : GR_FORMAT_XRGB_8888, false);
}

HGrTexture GrTextureDuplicate(HGrTexture texture) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    // Cube data is never modifiable: its handles share the instance.
    CIGrTexture2dData* data = texturePtr->m_data;
    if (data && (data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION))
        return IGrTextureCreateHandle(new CIGrTexture(data, false));
    return IGrTextureCreateHandle(texturePtr);
}

void GrTextureResizeRenderTarget(HGrTexture texture, const Coord2u& dims, uint32_t format) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    GRTX_CHECK(IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D, "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
    CIGrTexture2dData* data = texturePtr->m_data;
    GRTX_CHECK(data->GetFlags() & DDI_TEXTURE_RENDER_TARGET, "data->GetFlags() & DDI_TEXTURE_RENDER_TARGET");
    data->m_dims[0] = dims.x;
    data->m_dims[1] = dims.y;
    data->m_format = format;
    GrIdFree(DDI_ID_TEXTURE, data->m_id);
}

unsigned GrTextureSampleAlpha(HGrTexture texture, const Vec2& uv, uint32_t level) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    GRTX_CHECK(IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D, "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
    CIGrTexture2dData* data = texturePtr->m_data;
    if (!data->IsReady()) {
        LogWrite(LOG_TYPE_DEBUG, "GrTextureSampleAlpha blocking on texture data.");
        data->Prepare();
    }
    // A texture without pixels samples as the transparent placeholder.
    if (!data->m_bits || !data->m_levels)
        return 0;
    if (level >= data->m_levels)
        level = data->m_levels - 1;
    Coord2u dims = {LevelSide(data->m_dims[0], level), LevelSide(data->m_dims[1], level)};
    return ImgSampleAlpha(data->m_bits[level], data->m_format, dims, uv);
}

CIGrTexture* IGrTextureGet(HGrTexture texture) {
    CIGrTexture* texturePtr = static_cast<CIGrTexture*>(HandleGetObject(texture, GR_TEXTURE_ACCESS_KEY));
    ASSERT(texturePtr);
    return texturePtr;
}

CIGrTextureData* IGrObjectGetData(const CIGrTexture* texture) {
    return texture->m_object;
}

uint32_t IGrTextureGetId(const CIGrTexture* texture) {
    return texture->m_object->m_id;
}

uint32_t IGrTextureGetType(const CIGrTexture* texture) {
    return texture->m_object->GetType();
}

bool IGrTextureIsReady(const CIGrTexture* texture) {
    return texture->m_object->IsReady();
}

void IGrTexturePrepare(CIGrTexture* texture) {
    texture->m_object->Prepare();
}

unsigned IGrTextureGetSwitchCount() {
    return s_switchCount;
}

void IGrTextureMakeWritable(CIGrTexture* texture) {
    CIGrTexture2dData* data = texture->m_data;
    ASSERT(data);  // cube textures are read-only
    if (data->DetachForWrite())
        return;
    CIGrTexture2dData* copy = data->Duplicate(data->GetFlags());
    texture->m_data = copy;
    texture->m_object = copy;
    copy->AddOwner(texture, false);
    data->RemoveOwner(texture);
    ++s_switchCount;
}

void IGrTextureSetReleaseCallback(CIGrTexture* texture, GrTextureReleaseCallback callback, void* context) {
    texture->m_releaseCallback = callback;
    texture->m_releaseContext = context;
}

unsigned IGrTextureGetCount() {
    return s_textureCount;
}

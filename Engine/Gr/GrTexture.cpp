#include "Engine/Gr/GrTexture.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/Img/ImgCalc.h"

static unsigned s_textureCount;
static uint32_t s_frameModifications;  // modifications applied since the frame's budget restarted

CIGrTexture2dData::CIGrTexture2dData(uint32_t flags)
    : m_bits(nullptr),
      m_dims{0, 0},
      m_flags(flags & ~GR_TEXTURE_TRANSFER_OWNERSHIP),
      m_format(GR_FORMATS),
      m_levels(0),
      m_ownerCount(0),
      m_readOnlyTexture(nullptr),
      m_ready(0),
      m_recreatePending(0),
      m_valid(1) {
    if (m_flags & (GR_TEXTURE_CURSOR | DDI_TEXTURE_RENDER_TARGET))
        m_flags |= GR_TEXTURE_ONE_LEVEL;
    if (m_flags & GR_TEXTURE_ONE_LEVEL)
        m_flags |= GR_TEXTURE_FULL_SIZE;
    if (m_flags & GR_TEXTURE_ENABLE_MODIFICATION)
        m_flags |= GR_TEXTURE_BLIT_SOURCE;
    IGrIdObjectAssignId(this, DDI_ID_TEXTURE);
    ++s_textureCount;
}

CIGrTexture2dData::~CIGrTexture2dData() {
    ASSERT(s_textureCount);
    --s_textureCount;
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
    DecRef();
}

void CIGrTexture2dData::Prepare() {
    // Without file loads and modification queues the data is as ready as it will get.
}

void CIGrTexture2dData::Invalidate() {
    if (m_recreatePending)
        return;
    m_recreatePending = 1;
    GrIdFree(DDI_ID_TEXTURE, m_id);
}

CIGrTexture::CIGrTexture(CIGrTexture2dData* data, bool readOnly)
    : m_data(data), m_releaseCallback(nullptr), m_releaseContext(nullptr) {
    ASSERT(data);
    data->AddOwner(this, readOnly);
}

CIGrTexture::~CIGrTexture() {
    if (m_releaseCallback)
        m_releaseCallback(this, m_releaseContext);
    m_data->RemoveOwner(this);
}

bool CIGrTexture2dData::CheckDimsError(const Coord2u& dims) {
    auto bad = [](uint32_t side) { return side < 4 || (side & (side - 1)); };
    return bad(dims.x) || bad(dims.y);
}

static void CheckFormatAndDims(uint32_t format, const Coord2u& dims) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(!CIGrTexture2dData::CheckDimsError(dims));
}

static HGrTexture CreateHandle(CIGrTexture2dData* data) {
    CIGrTexture* instance = new CIGrTexture(data, !(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION));
    ASSERT(PropIsInteractive());
    return HandleCreate(instance, "HGrTexture", GR_TEXTURE_ACCESS_KEY);
}

HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags) {
    CheckFormatAndDims(format, dims);
    ASSERT(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS));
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
    }
    return CreateHandle(data);
}

HGrTexture GrTextureCreateRenderTargetFormat(const Coord2u& dims, uint32_t format, bool priority) {
    CheckFormatAndDims(format, dims);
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
    return CreateHandle(data);
}

HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha) {
    return GrTextureCreateRenderTargetFormat(dims, alpha ? GR_FORMAT_ARGB_8888 : GR_FORMAT_XRGB_8888, false);
}

CIGrTexture* IGrTextureGet(HGrTexture texture) {
    CIGrTexture* texturePtr = static_cast<CIGrTexture*>(HandleGetObject(texture, GR_TEXTURE_ACCESS_KEY));
    ASSERT(texturePtr);
    return texturePtr;
}

uint32_t IGrTextureGetId(const CIGrTexture* texture) {
    return texture->m_data->m_id;
}

uint32_t IGrTextureGetType(const CIGrTexture*) {
    return DDI_TEXTURE_2D;
}

bool IGrTextureIsReady(const CIGrTexture* texture) {
    return texture->m_data->IsReady();
}

void IGrTexturePrepare(CIGrTexture* texture) {
    texture->m_data->Prepare();
}

unsigned IGrTextureGetCount() {
    return s_textureCount;
}

void IGrTextureResetFrameCount() {
    s_frameModifications = 0;
}

void IGrTextureEndFrame() {
    // No texture files load and no modifications queue up yet: both steps find nothing.
}

void IGrTextureFlushUpdates() {
    // No texture is modified yet, so none is dirty.
}

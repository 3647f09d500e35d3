#pragma once
// Two-dimensional textures. A handle holds an instance; instances share the texture data,
// which owns the pixels, the driver id and the texture flags. So far the textures that need
// no pixels are built: empty ones (cursors, modifiable targets) and render targets, with the
// accessors and the frame and flush steps the device runs. Images, files and modifications
// come with the texture loaders.

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

typedef HandleRec* HGrTexture;

constexpr uint32_t GR_TEXTURE_ACCESS_KEY = HandleKey("grtx");

enum : uint32_t {
    GR_TEXTURE_TRANSFER_OWNERSHIP = 0x1,  // never stored
    GR_TEXTURE_BLIT_SOURCE = 0x2,
    GR_TEXTURE_CURSOR = 0x4,  // 32 x 32 only
    GR_TEXTURE_REDUCE_LESS = 0x8,
    GR_TEXTURE_FULL_SIZE = 0x10,
    GR_TEXTURE_ONE_LEVEL = 0x20,
    GR_TEXTURE_ENABLE_MODIFICATION = 0x40,
    GR_TEXTURE_FORCE_MIP_LEVELS = 0x100,
    GR_TEXTURE_PRIORITY = 0x200,
    DDI_TEXTURE_RENDER_TARGET = 0x10000,  // never has bits
    DDI_TEXTURE_TRANSFER_DEVICE = 0x20000,
};

enum : uint32_t {
    DDI_TEXTURE_2D = 0,
    DDI_TEXTURE_CUBE = 2,
};

constexpr uint32_t GR_CURSOR_SIZE = 32;

class CIGrTexture;

class CIGrTexture2dData : public CGrIdObject {
public:
    // Normalises the flags and takes a texture id; no image yet.
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;

    // Only modifiable data has more than one owner; one owner may be the read-only one.
    void AddOwner(CIGrTexture* instance, bool readOnly);
    void RemoveOwner(CIGrTexture* instance);
    // Makes the data ready to draw now; nothing is ever pending without images and files.
    void Prepare();
    bool IsReady() const { return m_ready != 0; }
    // Every driver drops its object and makes it again from the data at the next use.
    void Invalidate();
    // A side below 4 or not a power of two.
    static bool CheckDimsError(const Coord2u& dims);

    void* m_bits;  // image memory, or null
    uint32_t m_dims[2];
    uint32_t m_flags;
    uint32_t m_format;  // GR_FORMATS until an image is set
    uint32_t m_levels;
    uint32_t m_ownerCount;
    CIGrTexture* m_readOnlyTexture;
    uint32_t m_ready;
    uint32_t m_recreatePending;  // set by Invalidate until the driver reads the texture again
    uint32_t m_valid;
};

typedef void (*GrTextureReleaseCallback)(CIGrTexture* instance, void* context);

class CIGrTexture : public CRefObject {
public:
    CIGrTexture(CIGrTexture2dData* data, bool readOnly);
    ~CIGrTexture() override;

    CIGrTexture2dData* m_data;
    GrTextureReleaseCallback m_releaseCallback;
    void* m_releaseContext;
};

// levels 0 picks one level for one-level data, else the full chain; other counts need
// GR_TEXTURE_FORCE_MIP_LEVELS. A cursor of other dims than 32 x 32 is logged and gets no
// image.
HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// ARGB 8888 with alpha, else XRGB 8888; one level.
HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha);
HGrTexture GrTextureCreateRenderTargetFormat(const Coord2u& dims, uint32_t format, bool priority);

// Stops on a null or closed handle ("texturePtr").
CIGrTexture* IGrTextureGet(HGrTexture texture);
uint32_t IGrTextureGetId(const CIGrTexture* texture);
uint32_t IGrTextureGetType(const CIGrTexture* texture);
bool IGrTextureIsReady(const CIGrTexture* texture);
void IGrTexturePrepare(CIGrTexture* texture);
// Texture data objects alive.
unsigned IGrTextureGetCount();

// Frame and flush steps of the device: the per-frame modification budget starts again; the
// end of frame works through the load and modification queues; a flush turns changed
// textures into update commands.
void IGrTextureResetFrameCount();
void IGrTextureEndFrame();
void IGrTextureFlushUpdates();

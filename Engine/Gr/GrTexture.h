#pragma once
// Two-dimensional textures. A handle holds an instance; instances share the texture data,
// which owns the pixels (image memory), the driver id, the texture flags and the queue of
// pending modifications (GrTextureMod.h). Textures come from image memory, from image files
// through the name cache (GrTextureFile.h), or are created empty for drawing into.
// Modifiable data is shared copy-on-write between instances.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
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
class CIGrTextureFile;
struct GrTextureMod;

// What instances, the drivers' services and the name cache ask of texture data, whatever
// its kind (two-dimensional here, cube in GrTextureCube.h).
class CIGrTextureData : public CGrIdObject {
public:
    virtual void AddOwner(CIGrTexture* instance, bool readOnly) = 0;
    virtual void RemoveOwner(CIGrTexture* instance) = 0;
    virtual void Prepare() = 0;
    virtual void GetInfo(uint32_t dims[2], uint32_t* levels, uint32_t* flags) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual uint32_t GetFormat() = 0;
    virtual uint32_t GetType() const = 0;  // DDI_TEXTURE_2D or DDI_TEXTURE_CUBE
    virtual bool IsReady() const = 0;

    // The steps of a load through the name cache (GrTextureFile.h): decode a file's
    // contents into the image (a GR_TEXTURE_FILE_* result), or become the transparent
    // placeholder of a file that cannot be used.
    virtual uint32_t SetImageFromFile(const void* contents, uint32_t bytes) = 0;
    virtual void SetPlaceholder() = 0;
};

class CIGrTexture2dData : public CIGrTextureData {
public:
    // Normalises the flags and takes a texture id; no image yet.
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;
    // The flags as the constructor stores them.
    static uint32_t NormalizeFlags(uint32_t flags);

    // Only modifiable data has more than one owner; one owner may be the read-only one.
    void AddOwner(CIGrTexture* instance, bool readOnly) override;
    void RemoveOwner(CIGrTexture* instance) override;
    // After the driver holds its copy of a texture that lives on the device.
    void ReleaseBits();
    // New data with these flags and (now or queued) a copy of this image.
    CIGrTexture2dData* Duplicate(uint32_t flags);
    // Finishes a file read under way and applies every queued modification.
    void Prepare() override;
    // What a driver creates its object from: without pixels, the 4 x 4 placeholder's.
    void GetInfo(uint32_t dims[2], uint32_t* levels, uint32_t* flags) override;
    uint32_t GetFlags() const override { return m_flags; }
    // DXT1 (the placeholder's) while there are no pixels.
    uint32_t GetFormat() override;
    uint32_t GetType() const override { return DDI_TEXTURE_2D; }
    bool IsReady() const override { return m_ready && !m_modHead; }
    // True when the caller's instance is the only owner: the data leaves the name cache.
    bool DetachForWrite();
    // A level's bits (null without pixels, with format GR_FORMATS and 4 x 4 dims shifted).
    void GetLevel(uint32_t level, void** bits, uint32_t* format, Coord2u* dims);
    bool IsRenderTarget() const { return (m_flags & DDI_TEXTURE_RENDER_TARGET) != 0; }
    // A side below 4 or not a power of two.
    static bool CheckDimsError(const Coord2u& dims);
    // The level count SetImage keeps for an image of dims (requested as SetImage takes it).
    uint32_t KeptLevels(const Coord2u& dims, uint32_t requested) const;

    // provided: levels given in bits; requested: the level count wanted with
    // GR_TEXTURE_FORCE_MIP_LEVELS. transfer: bits is the caller's image memory to adopt;
    // when it cannot be adopted it is copied and freed, and *rejected (when not null) says so.
    void SetImage(void** bits, uint32_t format, const Coord2u& dims, uint32_t provided, uint32_t requested,
                  bool transfer, bool* rejected);
    // Every driver drops its object and makes it again from the data at the next use.
    void Invalidate();
    // Released pixels come back from the file (GrTextureFile.cpp).
    void Reload(bool force);
    void ReloadIfReleased(bool force);
    // File steps (GrTextureFile.cpp).
    uint32_t SetImageFromFile(const void* contents, uint32_t bytes) override;
    void SetPlaceholder() override;

    void** m_bits;  // image memory (the level slot array), or null
    uint32_t m_dims[2];
    uint32_t m_dirtyRect[4];  // x0, y0, x1, y1 changed since the last flush
    CIGrTextureFile* m_file;  // the name-cache entry the data was loaded from
    uint32_t m_flags;
    uint32_t m_format;  // GR_FORMATS until an image is set
    uint32_t m_levels;
    uint32_t m_ownerCount;
    CIGrTexture* m_readOnlyTexture;
    uint32_t m_ready;
    uint32_t m_recreatePending;  // set by Invalidate until the driver reads the texture again
    uint32_t m_valid;            // 0 once the image file proved unusable
    GrTextureMod* m_modHead;
    GrTextureMod* m_modTail;
    TLink m_pendingLink;  // on the list of data with queued modifications
    TLink m_dirtyLink;    // on the list of data with a dirty rectangle
};

typedef void (*GrTextureReleaseCallback)(CIGrTexture* instance, void* context);

class CIGrTexture : public CRefObject {
public:
    CIGrTexture(CIGrTexture2dData* data, bool readOnly);
    // An instance of other data (a cube texture's): m_data stays null.
    CIGrTexture(CIGrTextureData* object, bool readOnly);
    ~CIGrTexture() override;

    CIGrTextureData* m_object;  // the data of any kind
    CIGrTexture2dData* m_data;  // the same when two-dimensional, else null
    GrTextureReleaseCallback m_releaseCallback;
    void* m_releaseContext;
};

// From image memory (or any buffer of levels with GR_TEXTURE_TRANSFER_OWNERSHIP unset).
// With GR_TEXTURE_TRANSFER_OWNERSHIP the block becomes the texture's, or is copied and freed
// when it is not image memory of exactly this description.
HGrTexture GrTextureCreate(void** bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// The same as an instance with one reference, for the device's own drawing.
CIGrTexture* IGrTextureCreate(void** bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// levels 0 picks one level for one-level data, else the full chain; other counts need
// GR_TEXTURE_FORCE_MIP_LEVELS. A cursor of other dims than 32 x 32 is logged and gets no
// image.
HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// ARGB 8888 with alpha, else XRGB 8888; one level.
HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha);
HGrTexture GrTextureCreateRenderTargetFormat(const Coord2u& dims, uint32_t format, bool priority);
// Modifiable data gets an instance of its own (copied at its first change), else the handle
// shares the instance.
HGrTexture GrTextureDuplicate(HGrTexture texture);

void GrTextureResizeRenderTarget(HGrTexture texture, const Coord2u& dims, uint32_t format);
// The alpha at uv of the level (the last one when beyond), waiting for the texture first.
unsigned GrTextureSampleAlpha(HGrTexture texture, const Vec2& uv, uint32_t level);

// Stops on a null or closed handle ("texturePtr").
CIGrTexture* IGrTextureGet(HGrTexture texture);
HGrTexture IGrTextureCreateHandle(CIGrTexture* instance);
CIGrTextureData* IGrObjectGetData(const CIGrTexture* texture);
uint32_t IGrTextureGetId(const CIGrTexture* texture);
uint32_t IGrTextureGetType(const CIGrTexture* texture);
bool IGrTextureIsReady(const CIGrTexture* texture);
void IGrTexturePrepare(CIGrTexture* texture);
// Counts the instances that moved to other data: materials compare it to notice.
unsigned IGrTextureGetSwitchCount();
// The first step of every change: a shared instance moves to a copy of its own.
void IGrTextureMakeWritable(CIGrTexture* texture);
void IGrTextureSetReleaseCallback(CIGrTexture* texture, GrTextureReleaseCallback callback, void* context);
// The first levels of one image into another of the same format and dims.
void IGrTextureCopyLevels(void** dest, void* const* source, uint32_t format, const Coord2u& dims, uint32_t levels);
// Texture data objects alive.
unsigned IGrTextureGetCount();

// Frame and flush steps of the device (GrTextureMod.cpp): the per-frame modification budget
// starts again; the end of frame works through the load and modification queues; a flush
// turns changed textures into update commands.
void IGrTextureResetFrameCount();
void IGrTextureEndFrame();
void IGrTextureFlushUpdates();

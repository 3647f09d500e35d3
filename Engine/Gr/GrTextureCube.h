#pragma once
// Cube textures: six square faces with mip levels, for environment reflections. They share
// the instances and handles of two-dimensional textures and the name cache and load queue
// of texture files (a cache of their own), but are read-only: never modified, never a
// cursor, never created by taking over a file's memory. Drivers read the faces through the
// cube blit service (GrTextureAccess.h).

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

typedef HandleRec* HGrTextureCube;

class CIGrTextureCubeData : public CIGrTextureData {
public:
    // Normalises the flags as two-dimensional data does and takes a texture id; no image.
    explicit CIGrTextureCubeData(uint32_t flags);
    ~CIGrTextureCubeData() override;

    void AddOwner(CIGrTexture* instance, bool readOnly) override;
    void RemoveOwner(CIGrTexture* instance) override;
    void Prepare() override {}
    // Finishes a file read under way; without faces, the 4 x 4 placeholder's description.
    void GetInfo(uint32_t dims[2], uint32_t* levels, uint32_t* flags) override;
    uint32_t GetFlags() const override { return m_flags; }
    // DXT1 (the placeholder's) while there are no faces.
    uint32_t GetFormat() override;
    uint32_t GetType() const override { return DDI_TEXTURE_CUBE; }
    bool IsReady() const override { return m_ready != 0; }
    uint32_t SetImageFromFile(const void* contents, uint32_t bytes) override;
    void SetPlaceholder() override;

    bool IsRenderTarget() const { return (m_flags & DDI_TEXTURE_RENDER_TARGET) != 0; }
    // A side below 4 or not a power of two.
    static bool CheckDimsError(const Coord2u& dims);
    // The level count SetImage keeps for faces of dims (requested as SetImage takes it).
    uint32_t KeptLevels(const Coord2u& dims, uint32_t requested) const;
    // faces: six slot arrays of provided levels each, in face order. transfer: faces is
    // six-face image memory to adopt; when it cannot be, it is copied and freed, and
    // *rejected (when not null) says so.
    void SetImage(void*** faces, uint32_t format, const Coord2u& dims, uint32_t provided, uint32_t requested,
                  bool transfer, bool* rejected);
    // One level of one face (null bits, format GR_FORMATS and 4 x 4 dims shifted without faces).
    void GetFaceLevel(uint32_t face, uint32_t level, void** bits, uint32_t* format, Coord2u* dims) const;

    void*** m_bits;  // six-face image memory, or null
    uint32_t m_dims[2];
    CIGrTextureFile* m_file;
    uint32_t m_flags;
    uint32_t m_format;  // GR_FORMATS until an image is set
    uint32_t m_levels;
    uint32_t m_ownerCount;
    CIGrTexture* m_readOnlyTexture;
    uint32_t m_ready;
    uint32_t m_recreatePending;
    uint32_t m_valid;  // 0 once the image file proved unusable

private:
    void FreeDriverIdOnce();
};

// From six faces of levels (image memory with GR_TEXTURE_TRANSFER_OWNERSHIP, which is
// adopted or copied and freed). Stops on modification flags, bad dims or paletted formats.
HGrTextureCube GrTextureCubeCreate(void*** bits, uint32_t format, const Coord2u& dims, uint32_t levels,
                                   uint32_t flags);
// One data object per (file name, mip wish), shared by every request through its read-only
// instance. Stops on cursor, ownership-transfer and modification flags.
HGrTextureCube GrTextureCubeCreateFromFile(const char16_t* fileName, uint32_t flags);
// Stops on a null or closed handle.
CIGrTexture* IGrTextureCubeGet(HGrTextureCube texture);

// The device's end-of-frame step: the cube load queue.
void IGrTextureCubeEndFrame();
// Frames counted by the step; waiting loads are retried by this count.
unsigned IGrTextureCubeGetFrame();
// Cube data objects alive.
unsigned IGrTextureCubeGetCount();

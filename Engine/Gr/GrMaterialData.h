#pragma once
// Serialised material blocks ("MMAT", version 4): the authored materials that model and map
// files embed and material files hold. A block carries the material's properties ("GRMT"),
// a description of its layers ("GRSN") and the drivers' shader techniques ("DX9S"). Blocks
// are untrusted: every read is bounded by the block, and a block that cannot describe a
// pass leaves the driver the default pass.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

enum : uint32_t {
    GR_MMAT_MAGIC = 0x54414D4D,    // "MMAT"
    GR_MMAT_VERSION = 4,
    GR_MMAT_CHUNK_GRMT = 0x544D5247,  // properties
    GR_MMAT_CHUNK_GRSN = 0x4E535247,  // layer description
    GR_MMAT_CHUNK_DX9S = 0x53395844,  // shader techniques
};

constexpr uint32_t GR_MMAT_HEADER_BYTES = 8;
constexpr uint32_t GR_MMAT_GRMT_BYTES = 32;  // header and fields of a properties chunk
constexpr uint32_t GR_MMAT_GRSN_BYTES = 32;  // header and fields of a layer description
constexpr uint32_t GR_MMAT_MAX_LAYERS = 32;  // layer sets of the folding are 32-bit masks
constexpr uint32_t GR_MMAT_MAX_UV_SETS = 8;  // the drivers' generated shaders take no more

struct GrMaterialFile;

// One per distinct block.
class GrMaterialData : public CRefObject {
public:
    GrMaterialData();
    ~GrMaterialData() override;

    TArray<uint8_t> m_bytes;
    bool m_hasBytes;
    // The file that still has to deliver the block, else null; the data owns m_source,
    // the file it came from (kept for its name).
    GrMaterialFile* m_file;
    GrMaterialFile* m_source;
    uint32_t m_masks[4];  // texture-use masks, set by compilation
    uint32_t m_hash;
    bool m_cached;
};

// The chunk with that id: it lies wholly inside the block and the walk stops at the first
// that does not. Returns the chunk's start (its id) and its payload size.
const uint8_t* IGrMaterialDataFindChunk(const uint8_t* block, uint32_t blockBytes, uint32_t id,
                                        uint32_t* payloadBytes);

// One layer of a block's layer description, converted.
struct GrMaterialLayer {
    uint32_t op;
    int32_t uvSet;
    int32_t transformIndex;
    uint32_t flags;
    uint32_t textureIndex;
};
uint32_t IGrMaterialDataConvertOp(uint32_t stored);
uint32_t IGrMaterialDataConvertFlags(uint32_t stored);  // converted and normalised
// The layers of a GRSN chunk, or 0 when it has no usable layer description.
uint32_t IGrMaterialDataReadLayers(const uint8_t* chunk, uint32_t payloadBytes,
                                   GrMaterialLayer layers[GR_MMAT_MAX_LAYERS]);

// The sort order a properties chunk's sort code asks for.
uint32_t IGrMaterialDataSortOrder(uint32_t sortCode);

HGrMaterial GrMaterialCreateFromData(uint32_t bytes, const void* data, uint32_t textureCount,
                                     const HGrTexture* texture, uint32_t texTransformCount,
                                     const uint32_t* texTransform, uint32_t materialFlags);
// Used by material files: the material on a block's data; one reference.
GrMaterial* IGrMaterialCreateOnData(GrMaterialData* data, uint32_t textureCount, const HGrTexture* texture,
                                    uint32_t texTransformCount, const uint32_t* texTransform,
                                    uint32_t materialFlags);
// Blocks alive in the content cache; for tests.
unsigned IGrMaterialDataGetCount();

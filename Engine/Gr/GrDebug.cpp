#include "Engine/Gr/GrDebug.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgMem.h"

namespace {

constexpr unsigned MAX_LAYERS = 2;

struct DebugLayer {
    uint32_t color;  // ARGB
    uint32_t op;
    uint32_t flags;
};

// One material of a substitute pair.
struct DebugLook {
    unsigned layerCount;
    DebugLayer layers[MAX_LAYERS];
};

constexpr uint32_t SOLID = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;

const DebugLook s_overdraw = {1, {{0xFF202020, GR_TEXOP_ADD, 0}}};
const DebugLook s_overdrawWireframe = {
    2, {{0xFF202020, GR_TEXOP_ADD, 0}, {0xFF202020, GR_TEXOP_ADD, GR_TEXFLAG_WIREFRAME}}};
const DebugLook s_solidWireframe = {
    2, {{0xFFE0E0FF, GR_TEXOP_LOAD, SOLID}, {0xFF303040, GR_TEXOP_LOAD, GR_TEXFLAG_WIREFRAME}}};
// Material classes, by slot: opaque, translucent and triangle-sorted pairs.
const DebugLook s_classes[6] = {
    {1, {{0xFFE0E0E0, GR_TEXOP_LOAD, SOLID}}}, {1, {{0xFF00A0FF, GR_TEXOP_LOAD, SOLID}}},
    {1, {{0xFFFF0000, GR_TEXOP_LOAD, SOLID}}}, {1, {{0xFFFF0000, GR_TEXOP_LOAD, SOLID}}},
    {1, {{0xFFE000E0, GR_TEXOP_LOAD, SOLID}}}, {1, {{0xFFE000E0, GR_TEXOP_LOAD, SOLID}}},
};

// A 4 x 4 texture of one DXT1 block of the colour, the image handed over to the texture.
CIGrTexture* SolidTexture(uint32_t color) {
    Coord2u dims = {4, 4};
    void** bits = ImgMemAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    ASSERT(bits);
    ImgDxtEncodeSolidBlock(bits[0], color, false);
    return IGrTextureCreate(bits, GR_FORMAT_DXT1, dims, 1, GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_ONE_LEVEL);
}

void BuildSlot(GrDebugSlot* slot, const DebugLook& look, uint32_t materialFlags) {
    CIGrTexture* textures[MAX_LAYERS];
    uint32_t ops[MAX_LAYERS], flags[MAX_LAYERS];
    int32_t uvSets[MAX_LAYERS];
    for (unsigned i = 0; i < look.layerCount; ++i) {
        textures[i] = SolidTexture(look.layers[i].color);
        ops[i] = look.layers[i].op;
        flags[i] = look.layers[i].flags;
        uvSets[i] = -1;  // generated coordinates
    }
    GrMaterial* material =
        IGrMaterialCreate(look.layerCount, textures, ops, flags, uvSets, nullptr, materialFlags, GR_SORT_DEFAULT);
    if (!material)
        AssertFail("material", ASSERT_FILE, __LINE__);
    slot->material = material;
    uint32_t sortOrder = 0;
    IGrMaterialGetDrawInfo(material, &slot->shaderId, &slot->shaderFlags, &slot->textureSetId, &slot->materialFlags,
                           &sortOrder);
    // The material holds its own references on the textures.
    for (unsigned i = 0; i < look.layerCount; ++i)
        textures[i]->DecRef();
}

}  // namespace

CGrDebug::CGrDebug(uint32_t mode)
    : m_mode(mode),
      m_clearMark(mode >= GR_DEBUG_OVERDRAW && mode <= GR_DEBUG_SOLID_WIREFRAME),
      m_slotCount(mode == GR_DEBUG_MATERIAL_CLASS ? 6 : 2),
      m_slots{} {
    for (unsigned slot = 0; slot < m_slotCount; ++slot) {
        const DebugLook* look = mode == GR_DEBUG_OVERDRAW             ? &s_overdraw
                                : mode == GR_DEBUG_OVERDRAW_WIREFRAME ? &s_overdrawWireframe
                                : mode == GR_DEBUG_SOLID_WIREFRAME    ? &s_solidWireframe
                                                                      : &s_classes[slot];
        uint32_t materialFlags = GR_DEBUG_MATERIAL_FLAGS | ((slot & 1) ? (uint32_t)GR_MATERIAL_DISABLE_CULLING : 0u);
        BuildSlot(&m_slots[slot], *look, materialFlags);
    }
}

CGrDebug::~CGrDebug() {
    for (unsigned i = 0; i < m_slotCount; ++i)
        if (m_slots[i].material)
            m_slots[i].material->DecRef();
}

CGrDebug* GrDebugCreate(uint32_t mode) {
    ASSERT(mode < GR_DEBUGS);
    DdiCmdSetDebugMode cmd = {{sizeof(cmd), DDI_CMD_SET_DEBUG_MODE}, mode == GR_DEBUG_PERF_OVERLAY};
    GrDeviceQueueAppendCopy(IGrDeviceGet(nullptr), 1, &cmd, sizeof(cmd));
    if (mode <= GR_DEBUG_PERF_OVERLAY)
        return nullptr;
    CGrDebug* debug = new CGrDebug(mode);
    debug->IncRef();
    return debug;
}

void GrDebugSubstitute(const CGrDebug* debug, uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* textureSetId,
                       uint32_t* materialFlags) {
    unsigned slot = 0;
    if (debug->m_mode == GR_DEBUG_MATERIAL_CLASS) {
        unsigned pair = (*materialFlags & GR_MATERIAL_SORT_TRIS) ? 2 : (*shaderFlags & GR_SHADER_TRANSLUCENT) ? 1 : 0;
        slot = pair * 2;
    }
    if (*materialFlags & GR_MATERIAL_DISABLE_CULLING)
        ++slot;
    const GrDebugSlot& chosen = debug->m_slots[slot];
    if (!chosen.material)
        AssertFail("m_material", ASSERT_FILE, __LINE__);
    *shaderId = chosen.shaderId;
    *shaderFlags = chosen.shaderFlags;
    *textureSetId = chosen.textureSetId;
    *materialFlags = chosen.materialFlags;
}

void GrDebugAdjustClear(const CGrDebug* debug, uint32_t* clearFlags, uint32_t* clearValue) {
    if (!debug->m_clearMark)
        return;
    *clearFlags |= 1;
    *clearValue = GR_DEBUG_CLEAR_COLOR;
}

#pragma once
// Debug drawing: a device's debug mode replaces the look of every drawn material (overdraw,
// wireframe, material classes) and may force the colour clear. A debug object holds the
// substitute materials of one mode; the driver is told the mode through the command stream.

#include "Base/Rtl/RefObject.h"

#include <stdint.h>

enum : uint32_t {
    GR_DEBUG_NONE = 0,
    GR_DEBUG_PERF_OVERLAY = 1,  // only the driver's performance overlay
    GR_DEBUG_OVERDRAW = 2,
    GR_DEBUG_OVERDRAW_WIREFRAME = 3,
    GR_DEBUG_SOLID_WIREFRAME = 4,
    GR_DEBUG_MATERIAL_CLASS = 5,
    GR_DEBUGS = 6,
};

enum : uint32_t {
    GR_MATERIAL_DISABLE_CULLING = 0x80,
    GR_MATERIAL_SORT_TRIS = 0xE0000,  // any triangle-sorting mode
    GR_SHADER_TRANSLUCENT = 0x4000000,
};

// Material flags of the substitute pairs: the first culled, the second double-sided.
constexpr uint32_t GR_DEBUG_MATERIAL_FLAGS = 0x100;
// The clear a forcing mode makes: colour, to this value.
constexpr uint32_t GR_DEBUG_CLEAR_COLOR = 0x00000080;
constexpr unsigned GR_DEBUG_SLOTS = 6;

struct GrDebugSlot {
    CRefObject* material;  // the substitute material, reference held
    uint32_t textureSetId;
    uint32_t shaderId;
    uint32_t shaderFlags;
    uint32_t materialFlags;
};

class CGrDebug : public CRefObject {
public:
    explicit CGrDebug(uint32_t mode);
    ~CGrDebug() override;

    uint32_t m_mode;
    uint32_t m_clearMark;  // modes 2 to 4 force the colour clear
    unsigned m_slotCount;  // two per substitute pair
    GrDebugSlot m_slots[GR_DEBUG_SLOTS];
};

// Tells the default device's driver the mode (queue 1) and returns the mode's debug object
// with one reference, or null for modes 0 and 1.
CGrDebug* GrDebugCreate(uint32_t mode);
// Replaces the draw information of a material about to be drawn by its substitute's.
void GrDebugSubstitute(const CGrDebug* debug, uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* textureSetId,
                       uint32_t* materialFlags);
void GrDebugAdjustClear(const CGrDebug* debug, uint32_t* clearFlags, uint32_t* clearValue);

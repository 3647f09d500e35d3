#pragma once
// Texture modifications: colour adjustment, blits, copies, removal of the largest level and
// alpha unpacking on modifiable textures. A change runs at once when its textures are ready
// and the frame's budget allows; otherwise it waits as a record in the queue of its target
// (and of its source), and the driver object is dropped so that it is made again with every
// queued change applied. Partial changes reach the drivers as update rectangles at the next
// flush.

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

enum : uint32_t {
    GR_TEXMOD_ADJUST_COLOR = 1,
    GR_TEXMOD_BLT = 3,
    GR_TEXMOD_COPY = 4,
    GR_TEXMOD_REMOVE_LEVEL = 7,
    GR_TEXMOD_UNPACK = 8,
};

// Counted changes allowed between two ends of frame.
constexpr uint32_t GR_TEXMOD_FRAME_LIMIT = 60;

// Identity: brightness 0, contrast 1, hue 0 (radians), saturation 1, value 1.
void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                          float value);
// sourceRect: x0, y0, x1, y1 of the source level, clamped to both textures. Bit 0 of the
// blit flags makes the blit count against the frame's budget.
void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source, const uint32_t sourceRect[4],
                  uint32_t sourceLevel, uint32_t bltFlags);
void GrTextureBltWhole(HGrTexture dest, const Coord2u& destPos, HGrTexture source, uint32_t bltFlags);
// Drops level 0; invalidate 0 leaves the driver objects as they are.
void GrTextureRemoveLevel(HGrTexture texture, uint32_t invalidate);
void GrTextureUnpack(HGrTexture texture, uint32_t flag);
// Non-zero: GR_TEXMOD_FRAME_LIMIT; zero: no limit.
void GrTextureSetModificationLimit(uint32_t limited);

// Internal steps of the texture data.
struct GrTextureModLink {
    CIGrTexture2dData* data;  // null while that side is not linked
    GrTextureMod* prev;
    GrTextureMod* next;
};

struct GrTextureMod {
    CIGrTexture2dData* source;  // counted reference, or null
    GrTextureModLink m_linkSource;
    GrTextureModLink m_linkTarget;
    uint32_t m_modType;
    union {
        float adjust[5];   // brightness, contrast, hue, saturation, value
        uint32_t blt[8];   // dest x, y; source x0, y0, x1, y1; source level; blit flags
        uint32_t flag;     // remove level: invalidate; unpack: 0 or 1
    } m_args;
};

// Runs the data's queue as far as it may; force: past the budget and through file loads.
void IGrTextureModApply(CIGrTexture2dData* data, bool force);
// The last owner went: changes nobody can observe any more are dropped.
void IGrTextureModDiscard(CIGrTexture2dData* data);
// The data is destroyed: every record of its queue goes.
void IGrTextureModDestroyAll(CIGrTexture2dData* data);
// Copies source's image into target now, or queues the copy behind source's changes.
void IGrTextureModCopy(CIGrTexture2dData* target, CIGrTexture2dData* source);
void IGrTextureModQueueCopy(CIGrTexture2dData* target, CIGrTexture2dData* source);
void IGrTextureAddDirtyRect(CIGrTexture2dData* data, const uint32_t rect[4]);
// Changes applied since the budget restarted.
uint32_t IGrTextureModGetFrameCount();

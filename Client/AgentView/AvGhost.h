#pragma once
// Ghost effect models: free-standing effect models in the world (a spell burst, a ground
// cursor, a splash, a beam between two characters) that play one sequence and go away. A
// ghost ends in two steps: its end callback runs and its emitters stop, then, once the last
// particle has died, it is destroyed. Records are recycled, but only after the update pass
// that follows their end, so a ghost ended inside a pass is not handed out in that pass.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
typedef struct HandleRec* HModel;
struct AvGhost;
typedef void (*AvGhostCallback)(AvGhost* ghost);

enum : uint32_t {
    GHOST_FLAG_CENTER_ON_BODY = 0x1,
    GHOST_FLAG_NO_PRELOAD = 0x2,
    GHOST_FLAG_MODEL_OPTION = 0x4,
    GHOST_FLAG_WATER_EFFECT = 0x8,
    GHOST_FLAG_ENDING = 0x10,
    GHOST_FLAG_BEAM = 0x20,
    GHOST_FLAG_DIRTY = 0x40,
    GHOST_FLAG_FOLLOW_AGENT = 0x80,
    GHOST_FLAG_FACE_TARGET = 0x100,
};

// A water ghost stands this far below the water surface.
constexpr float GHOST_WATER_DEPTH = 0.5f;

// Lifetime 0: one play of the sequence; +infinity: until ended by a caller. A sequence id the
// model lacks plays its first sequence. Null only from a file not yet preloaded (without
// GHOST_FLAG_NO_PRELOAD) or for refused flags.
AvGhost* AvGhostCreateFromFile(const char16_t* fileName, uint32_t sequenceId, float lifetime, const Vec3& point,
                               uint32_t flags);
// The ghost takes a duplicate of the caller's model handle.
AvGhost* AvGhostCreateAtPoint(HModel model, uint32_t sequenceId, float lifetime, const Vec3& point, uint32_t flags);
AvGhost* AvGhostCreateAtAgent(HModel model, uint32_t sequenceId, float lifetime, uint32_t agent, uint32_t flags);

void AvGhostFollowAgent(AvGhost* ghost, uint32_t agent);
// The water ghost following the agent, or null.
AvGhost* AvGhostFindByAgent(uint32_t agent);
void AvGhostSetBeamTarget(AvGhost* ghost, uint32_t agent);
void AvGhostFaceAgent(AvGhost* ghost, uint32_t agent);
// Stops any facing of a target.
void AvGhostSetFacing(AvGhost* ghost, const Vec2& direction);
void AvGhostSetScale(AvGhost* ghost, float scale);
void AvGhostSetColor(AvGhost* ghost, uint32_t colorId);
void AvGhostPlaySequence(AvGhost* ghost, uint32_t sequenceId);
void AvGhostSetEndCallback(AvGhost* ghost, AvGhostCallback callback);
void AvGhostEndAfter(AvGhost* ghost, float seconds);
// At once, without the end callback.
void AvGhostDestroy(AvGhost* ghost);

// True when any ghost model was queued.
bool AvGhostUpdateAll(float dt, TArray<HGrModel>* models);
void AvGhostShutdown();

// For the tests and the later views.
HModel AvGhostGetModel(const AvGhost* ghost);
uint32_t AvGhostGetFlags(const AvGhost* ghost);
Vec3 AvGhostGetPosition(const AvGhost* ghost);
Vec2 AvGhostGetFacing(const AvGhost* ghost);
uint32_t AvGhostGetFollowed(const AvGhost* ghost);
unsigned AvGhostGetActiveCount();
// The active ghost at the index in creation order, or null.
AvGhost* AvGhostGetActive(unsigned index);

#pragma once
// The fireworks night: while a show runs the global environment is darkened and flashes,
// rockets with smoke trails and coloured bursts play over the map. The show is a small
// particle system owned by the map's environment: firework objects of three kinds launch at
// random intervals and emit camera-facing particles into four textured batches, and one
// particle at a time lights the scene through the show's own light. The environment update
// advances it and the environment render queues its model.
//
// Randomness: launch timing and the sky points come from the context generator (RandomFloat),
// burst directions and colours from the 15-bit generator (RandomRand); tests seed both.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct Environment;
struct HandleRec;
struct EnvFireworkShow;

// One particle, copied by value within its row. color holds B, G, R, A bytes.
struct EnvFireworkParticle {
    Vec3 position, velocity, acceleration;
    float age, life;
    // The side of the particle's square in world units at the start and at the end of its life.
    float startSize, endSize;
    uint32_t color;
    uint32_t ownsLight;
    // Fractions of the life: the fade in, then the time held at full alpha before the fade out.
    float fadeIn, hold;
};

// The base of the firework objects. Construction and destruction count the live objects
// program-wide; destruction unlinks the object from its show.
class EnvFirework {
public:
    explicit EnvFirework(EnvFireworkShow* show);
    virtual ~EnvFirework();
    // Non-zero while the object lives.
    virtual uint32_t Update(float seconds) = 0;

    EnvFireworkShow* show;
    TLink link;
};

constexpr unsigned ENV_FIREWORK_ROWS = 4;
constexpr unsigned ENV_FIREWORK_KINDS = 3;
// Launches beyond this many live objects are discarded at once.
constexpr uint32_t ENV_FIREWORK_MAX_OBJECTS = 19;
// A row's quads stay within what 16-bit indices address; particles beyond are not added.
constexpr uint32_t ENV_FIREWORK_MAX_ROW_PARTICLES = 65536 / 4;

struct EnvFireworkShow {
    // One dynamic vertex and index set per particle row.
    HandleRec* batches[ENV_FIREWORK_ROWS] = {};
    // The live firework objects in launch order.
    TList<EnvFirework> fireworks{&EnvFirework::link};
    // A directional light in the default zone; black while no particle owns it.
    HandleRec* light = nullptr;
    uint32_t lightTaken = 0;
    // Batch i drawn with material i, at the identity world transform.
    HandleRec* model = nullptr;
    // Seconds to the next launch of each kind.
    float launchTimers[ENV_FIREWORK_KINDS] = {};
    // Row 0: flashes and ring sparks; 1: sphere particles; 2: rocket trails; 3 stays empty.
    TArray<EnvFireworkParticle> rows[ENV_FIREWORK_ROWS]{TArray<EnvFireworkParticle>(3), TArray<EnvFireworkParticle>(3),
                                                        TArray<EnvFireworkParticle>(3), TArray<EnvFireworkParticle>(3)};
    HandleRec* sound = nullptr;
    // 0 picks the first burst palette, any other value the second.
    uint32_t palette = 0;
    // The box each batch was last unlocked with.
    Vec3 boundsMin[ENV_FIREWORK_ROWS] = {}, boundsMax[ENV_FIREWORK_ROWS] = {};
};

// Starts a show unless one runs (then 0, nothing changed): darkens the global environment
// and prefetches skyTexture into the sky's cache, answering whether that gave a texture. The
// four names are the rows' textures; soundName (or null) is played for the show.
uint32_t EnvFireworksStart(Environment* environment, const char16_t* texture0, const char16_t* texture1,
                           const char16_t* texture2, const char16_t* texture3, const char16_t* skyTexture,
                           const char16_t* soundName, uint32_t palette);
// Ends a running show, restoring the global environment; the sky is invalidated in any case.
void EnvFireworksStop(Environment* environment);
// The stop without the sky step, for the environment's destruction.
void EnvFireworksEnd(Environment* environment);

// Per frame, from the environment update; target is not used.
void EnvFireworkShowUpdate(EnvFireworkShow* show, float seconds, const Vec3& target, const Vec3& viewDirection);
// Appends the show's model.
void EnvFireworkShowRender(EnvFireworkShow* show, TArray<HandleRec*>* models);

// The firework objects alive in the program.
uint32_t EnvFireworkCount();

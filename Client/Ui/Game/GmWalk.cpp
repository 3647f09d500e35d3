#include "Client/Ui/Game/GmWalk.h"

#include <math.h>

namespace {

struct Walk {
    uint32_t player = 0;
    bool doubleTap = false;
    bool autorun = false;
    float stick[2] = {};
    float time = 0;
};

Walk s_walk;

}  // namespace

void GmWalkSetPlayer(uint32_t playerId) { s_walk.player = playerId; }

void GmWalkClearPlayer() {
    bool doubleTap = s_walk.doubleTap;
    s_walk = Walk();
    s_walk.doubleTap = doubleTap;
}

uint32_t GmWalkGetPlayer() { return s_walk.player; }

void GmWalkSetDoubleTap(bool on) { s_walk.doubleTap = on; }

bool GmWalkGetDoubleTap() { return s_walk.doubleTap; }

void GmWalkSetStick(float x, float y) {
    s_walk.stick[0] = x;
    s_walk.stick[1] = y;
}

void GmWalkGetStick(float out[2]) {
    out[0] = s_walk.stick[0];
    out[1] = s_walk.stick[1];
}

void GmWalkAutorunOff() { s_walk.autorun = false; }

bool GmWalkIsAutorun() { return s_walk.autorun; }

void GmWalkTick(float elapsed) {
    if (s_walk.player && isfinite(elapsed) && elapsed > 0)
        s_walk.time += elapsed;
}

float GmWalkGetTime() { return s_walk.time; }

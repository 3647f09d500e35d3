#include "Client/AgentView/AvCharViewWater.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvGhost.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapWaterQuery.h"

#include <math.h>

// Animation-row bit of the movement animations.
constexpr uint32_t ANIM_PLAY_MOVEMENT = 0x8;

float CharViewWaterHeight() {
    return MapHasWater() ? MapGetWaterHeight() : INFINITY;
}

void CharViewStopRipple(CCharView* view) {
    if (AvGhost* ripple = AvGhostFindByAgent(view->m_agentId))
        AvGhostEndAfter(ripple, 0);
}

void CharViewUpdateWater(CCharView* view) {
    if (!view->m_agentId)
        return;
    float surface = CharViewWaterHeight();
    float z = view->m_position.z;
    bool below = z > surface;
    bool deep = z > surface + CHAR_DEEP_WATER;
    bool was = (view->m_viewFlags & CHAR_VIEW_UNDER_WATER) != 0;
    view->m_viewFlags &= ~(CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER);
    if (below)
        view->m_viewFlags |= CHAR_VIEW_UNDER_WATER;
    if (deep)
        view->m_viewFlags |= CHAR_VIEW_DEEP_WATER;
    if (was && !below)
        CharViewStopRipple(view);
}

void CharViewRippleFollow(CCharView* view) {
    if (!(view->m_viewFlags & CHAR_VIEW_UNDER_WATER))
        return;
    AvGhost* ripple = AvGhostFindByAgent(view->m_agentId);
    if (!ripple)
        return;
    uint32_t animation = view->m_play.animation;
    bool moving = animation < CHAR_ANIMATIONS && (CHAR_ANIM_ROWS[animation].playFlags & ANIM_PLAY_MOVEMENT);
    AvGhostPlaySequence(ripple, moving ? CHAR_RIPPLE_MOVING : CHAR_RIPPLE_STANDING);
}

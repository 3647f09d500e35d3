#include "Client/AgentView/AvCharViewDancer.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvGhost.h"

#include <vector>

namespace {

struct Dancer {
    uint32_t agent;
    AvGhost* partner;
};

std::vector<Dancer> s_dancers;

constexpr uint32_t ANIM_EMOTE = 12;
constexpr uint32_t ANIM_EMOTE_LOOPING = 13;

}  // namespace

AvGhost* CharViewFindDancer(uint32_t agent) {
    for (const Dancer& d : s_dancers)
        if (d.agent == agent)
            return d.partner;
    return nullptr;
}

void CharViewUnregisterDancer(CCharView* view) {
    for (size_t i = 0; i < s_dancers.size(); ++i)
        if (s_dancers[i].agent == view->m_agentId) {
            AvGhostDestroy(s_dancers[i].partner);
            s_dancers.erase(s_dancers.begin() + (ptrdiff_t)i);
            break;
        }
    view->m_viewFlags &= ~CHAR_VIEW_DANCER;
}

void CharViewRegisterDancer(CCharView* view, AvGhost* partner) {
    if (!partner)
        return;
    CharViewUnregisterDancer(view);
    s_dancers.push_back({view->m_agentId, partner});
    view->m_viewFlags |= CHAR_VIEW_DANCER;
}

unsigned CharViewDancerCount() {
    return (unsigned)s_dancers.size();
}

void CharViewEndEmoteProps(CCharView* view) {
    if (!(view->m_viewFlags & (CHAR_VIEW_EMOTE_PROP | CHAR_VIEW_DANCER)))
        return;
    uint32_t animation = view->m_play.animation;
    if (animation == ANIM_EMOTE || animation == ANIM_EMOTE_LOOPING)
        return;
    if (view->m_viewFlags & CHAR_VIEW_EMOTE_PROP) {
        CharViewUnlinkObject(view, CHAR_LINK_DANCE_PROP, 0);
        CharViewUnlinkObject(view, CHAR_LINK_AURA, 0);
    }
    if (view->m_viewFlags & CHAR_VIEW_DANCER)
        CharViewUnregisterDancer(view);
    view->m_viewFlags &= ~(CHAR_VIEW_EMOTE_PROP | CHAR_VIEW_DANCER);
}

void CharViewDancerShutdown() {
    // The ghosts' module stops before the views' and takes every ghost with it, the partners
    // too: only the table goes here.
    s_dancers.clear();
}

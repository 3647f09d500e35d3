#include "Client/Char/Cli/CharCliControlled.h"

#include "Client/Char/Cli/CharCliAgent.h"
#include "Engine/Agent/AgApi.h"

namespace {

constexpr uint32_t WATCHED_RECENT_MS = 2500;

CharCliAgent* Living() {
    CharCliAgent* record = CharCliGetControlledRecord();
    return record && !(record->m_status & CHAR_STATUS_DEAD) ? record : nullptr;
}

}  // namespace

Vec2 CharCliGetControlledFacing() {
    const CharCliAgent* record = CharCliGetControlledRecord();
    if (!record)
        return {0, 0};
    return {record->m_desiredFacing[0], record->m_desiredFacing[1]};
}

void CharCliSetControlledFacing(const Vec2& facing) {
    if (CharCliAgent* record = Living()) {
        const float v[2] = {facing.x, facing.y};
        CharCliAgentSetFacing(record, v);
    }
}

bool CharCliControlledWatchedRecent() {
    const CharCliAgent* record = CharCliGetControlledRecord();
    return record && record->m_watchedTime && AgentGetTime() - record->m_watchedTime < WATCHED_RECENT_MS;
}

bool CharCliIsControlLocked() {
    const CharCliAgent* record = CharCliGetControlledRecord();
    return record && (record->m_flags & CHAR_AGENT_FLAG_IMMOBILE);
}

void CharCliSetCameraInside(bool inside) {
    if (CharCliAgent* record = CharCliGetControlledRecord())
        CharCliAgentSetAutoFace(record, inside);
}

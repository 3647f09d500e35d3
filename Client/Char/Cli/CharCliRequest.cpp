// The character requests with their local rules. The state they read is the controlled
// character's record; the fields go out through the senders of the character messages.

#include "Client/Char/Cli/CharCliRequest.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/CharMsgSend.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>

static CharCliAgent* Controlled() {
    return ICharCliGetContext()->playerControlledChar;
}

// The non-zero value a dead character's requests answer.
static uint32_t DeadValue(const CharCliAgent* record) {
    return ~(record->m_status >> 4);
}

static CharCliAgent* Alive() {
    CharCliAgent* record = Controlled();
    return record && !(record->m_status & CHAR_STATUS_DEAD) ? record : nullptr;
}

static bool AliveStop() {
    CharCliAgent* record = Alive();
    if (!record)
        return false;
    CharCliAgentStop(record);
    return true;
}

static bool OnGameMap() {
    return MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME;
}

// Without a map no point is inside.
static bool InsideMap(float x, float y) {
    if (!MapGetCurrent())
        return false;
    float rect[4];
    MapGetRect(rect);
    return x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
}

// When the record found no way, it stands, and the agent model starts over from the server's
// copy if the character is off the walkable planes.
static void Declined(CharCliAgent* record) {
    CharCliAgentStop(record);
    PathPosition position;
    AgentGetCurrentPosition(&position, record->m_agent);
    if (MapGetCurrent() && !MapPathLocate(&position))
        AgentResyncAll();
}

bool CharCliSendMsg38(uint32_t agent, uint32_t value) {
    CharCliAgent* record = Controlled();
    if (!OnGameMap() || !record)
        return false;
    CharCliAgentStop(record);
    return CharMsgSend38(agent, value);
}

bool CharCliSendMsg40() {
    return Alive() && CharMsgSend40();
}

uint32_t CharCliSendMsg44(uint32_t value) {
    uint32_t map = MissionCliGetMap();
    if (map != (uint32_t)MISSION_MAP_GAME)
        return map;
    return CharMsgSend44(value, 1) ? 0 : CHAR_REQUEST_NOT_SENT;
}

bool CharCliSendMsg44Ex(uint32_t value, uint32_t flag) {
    return OnGameMap() && CharMsgSend44(value, flag);
}

bool CharCliDropBundle() {
    CharCliAgent* record = Controlled();
    return record && record->m_weaponType == CHAR_WEAPON_BUNDLE && CharMsgSend46();
}

bool CharCliSendMsg41(uint32_t value) {
    return Controlled() && CharMsgSend41(value);
}

bool CharCliSendMsg51(uint32_t agent) {
    return AliveStop() && CharMsgSend51(agent);
}

bool CharCliSendMsg52(uint32_t value, uint32_t kind, uint32_t count, const uint32_t* values) {
    return Alive() && CharMsgSend52(value, kind, count, values);
}

bool CharCliSendMsg53(uint32_t value, uint32_t kind, uint32_t value2) {
    return Alive() && CharMsgSend53(value, kind, value2);
}

bool CharCliSendMsg54(uint32_t value, const char16_t* name, const char16_t* tag) {
    return Alive() && CharMsgSend54(value, name, tag);
}

bool CharCliSendMsg56(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6,
                      uint32_t v7) {
    return Alive() && CharMsgSend56(v0, v1, v2, v3, v4, v5, v6, v7);
}

bool CharCliSendMsg57(uint32_t agent, uint32_t value) {
    return AliveStop() && CharMsgSend57(agent, value);
}

bool CharCliSendMsg59(uint32_t value) {
    return Alive() && CharMsgSend59(value);
}

bool CharCliSendMsg60(uint32_t value) {
    return Alive() && CharMsgSend60(value);
}

bool CharCliSendMsg63(uint32_t agent, uint32_t value) {
    return AliveStop() && CharMsgSend63(agent, value);
}

bool CharCliSendMsg73(uint32_t agent) {
    return AliveStop() && CharMsgSend73(agent);
}

bool CharCliSendMsg75(uint32_t value) {
    return Alive() && CharMsgSend75(value);
}

bool CharCliSendMsg78(uint32_t kind, const char16_t* text) {
    return Alive() && CharMsgSend78(kind, text);
}

bool CharCliSendMsg81(uint32_t agent, uint32_t value) {
    return AliveStop() && CharMsgSend81(agent, value);
}

bool CharCliSendMsg82(uint32_t agent, uint32_t value) {
    return AliveStop() && CharMsgSend82(agent, value);
}

bool CharCliReportTarget(uint32_t shown, uint32_t secondary) {
    return CharCliSendMsg193(shown, secondary);
}

bool CharCliSendMsg83(uint32_t value) {
    return Alive() && CharMsgSend83(value);
}

bool CharCliSendPrefs(uint32_t bytes, const uint8_t* data) {
    // The preferences flush on a timer in any context; one without the character state has no
    // character, and the block waits.
    if (!PropGetSlot(PROP_SLOT_CHAR))
        return false;
    return Controlled() && CharMsgSend69(bytes, data);
}

bool CharCliSendTransactionQuote(uint32_t flag, uint32_t kind, uint32_t value, uint32_t giveItemCount,
                                 const uint32_t* giveItems, uint32_t gold, uint32_t recvItemCount,
                                 const uint32_t* recvItems) {
    return Alive() && CharMsgSend76(flag, kind, value, giveItemCount, giveItems, gold, recvItemCount, recvItems);
}

uint32_t CharCliSendTransaction(uint32_t kind, uint32_t value, uint32_t giveItemCount, const uint32_t* giveItems,
                                const uint8_t* giveQuantities, uint32_t gold, uint32_t recvItemCount,
                                const uint32_t* recvItems, const uint8_t* recvQuantities) {
    CharCliAgent* record = Controlled();
    if (!record)
        return CHAR_REQUEST_NOT_SENT;
    if (record->m_status & CHAR_STATUS_DEAD)
        return DeadValue(record);
    if (giveQuantities) {
        bool whole = true;
        for (uint32_t i = 0; i < giveItemCount && whole; ++i)
            whole = ItemCliValidate(giveItems[i]) && ItemCliGetQuantity(giveItems[i]) == giveQuantities[i];
        if (whole)
            giveQuantities = nullptr;
    }
    bool sent = CharMsgSendTransaction(kind, value, giveItemCount, giveItems, giveQuantities, gold, recvItemCount,
                                       recvItems, recvQuantities);
    return sent ? 0 : CHAR_REQUEST_NOT_SENT;
}

// Movement

static uint32_t MoveCode(int32_t a, int32_t b) {
    int column = b < 0 ? 0 : b == 0 ? 1 : 2;
    static const uint32_t codes[3][3] = {{2, 1, 3}, {5, 4, 6}, {7, 1, 8}};
    int row = a > 0 ? 0 : a < 0 ? 1 : 2;
    return codes[row][column];
}

bool CharCliMoveDirection(float x, float y, float speed, int32_t a, int32_t b, bool send) {
    CharCliAgent* record = Alive();
    if (!record)
        return false;
    const float direction[2] = {x * speed, y * speed};
    uint32_t code = MoveCode(a, b);
    PathPosition start;
    AgentGetCurrentPosition(&start, record->m_agent);
    Vec2 end = {start.position.x + direction[0], start.position.y + direction[1]};
    if (!CharCliAgentMoveKeys(record, start, direction, end, code))
        Declined(record);
    if (!send)
        return false;
    PathPosition now;
    AgentGetCurrentPosition(&now, record->m_agent);
    return CharMsgSend61(now.position.x, now.position.y, now.plane, direction[0], direction[1], code);
}

bool CharCliMoveToPoint(const CharCliPathPos& point) {
    if (!InsideMap(point.x, point.y))
        return false;
    CharCliAgent* record = Alive();
    if (!record)
        return false;
    PathPosition target = {{point.x, point.y}, point.plane, nullptr};
    if (!CharCliAgentMoveToPoint(record, target))
        Declined(record);
    return CharMsgSend62(point.x, point.y, point.plane);
}

bool CharCliReportMove() {
    CharCliAgent* record = Alive();
    if (!record)
        return false;
    PathPosition now;
    AgentGetCurrentPosition(&now, record->m_agent);
    CharCliPathPos& last = ICharCliGetContext()->lastReported;
    // Differences with +infinity are never below 1, so the first report always goes.
    if (fabsf(now.position.x - last.x) < 1 && fabsf(now.position.y - last.y) < 1 && now.plane == last.plane)
        return false;
    ASSERT_MSG(record == ICharCliGetContext()->playerControlledChar, "character == context->playerControlledChar");
    last = {now.position.x, now.position.y, now.plane, 0};
    CharCliAgentStopMovement(record);
    return CharMsgSend71(now.position.x, now.position.y, now.plane);
}

bool CharCliMapSetPoint(const CharCliPathPos& point) {
    if (!InsideMap(point.x, point.y) || !Alive())
        return false;
    return CharMsgSend72(point.x, point.y, point.plane);
}

void CharCliTurnControlled(float rotation) {
    ASSERT_MSG((rotation >= -1.0f) && (rotation <= 1.0f), "(rotation >= -1.0f) && (rotation <= 1.0f)");
    if (CharCliAgent* record = Alive())
        CharCliAgentTurn(record, rotation);
}

void CharCliControlledSetAutoFace(bool on) {
    if (CharCliAgent* record = Controlled())
        CharCliAgentSetAutoFace(record, on);
}

// Skills

uint32_t CharCliSkillBarActivate(uint32_t agent, uint32_t hotKey, uint32_t a, uint32_t b) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < CHAR_SKILL_HOTKEYS");
    uint32_t map = MissionCliGetMap();
    if (map != (uint32_t)MISSION_MAP_GAME)
        return map;
    CharCliAgent* record = Controlled();
    if (!record)
        return CHAR_REQUEST_NOT_SENT;
    if (record->m_status & CHAR_STATUS_DEAD)
        return DeadValue(record);
    uint32_t skill = 0, copy = 0;
    CharCliSkillBarGetSkill(agent, hotKey, &skill, &copy);
    const ConstSkillData* row = skill ? ICharCliSkillRow(skill) : nullptr;
    if (!row)
        return CHAR_REQUEST_NOT_SENT;
    if (row->type == 0 || row->type == 17)
        return CHAR_REQUEST_NOT_SENT;
    bool keepsAction = row->type == 3 || row->type == 15 || row->type == 16 || row->type == 20 ||
                       (row->flags & CONST_SKILL_FLAG_KEEPS_ACTION);
    if (!keepsAction)
        CharCliAgentStop(record);
    bool sent = row->type == 14 ? CharMsgSend39(skill, copy, a, b) : CharMsgSend70(skill, copy, a, b);
    return sent ? 0 : CHAR_REQUEST_NOT_SENT;
}

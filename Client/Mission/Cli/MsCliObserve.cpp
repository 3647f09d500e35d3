#include "Client/Mission/Cli/MsCliObserve.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

enum : unsigned { MSG_OBSERVE_GAME = 413 };
// One repeated group of message 413: seven bytes, a u16 and a u8 as words, then the name.
constexpr unsigned GROUP_WORDS = 9;
constexpr unsigned GROUP_BYTES = GROUP_WORDS * 4 + MISSION_OBSERVE_NAME_CHARS * 2;

static MissionObserveTable& Table() {
    return IMissionCliGetContext()->observe;
}

unsigned MissionCliObserveCount() {
    return (unsigned)Table().visible.size();
}

const MissionObserveInfo* MissionCliObserveGetGame(unsigned index) {
    MissionObserveTable& table = Table();
    return index < table.visible.size() ? &table.visible[index]->info : nullptr;
}

const MissionObserveInfo* MissionCliFindEntry(uint32_t gameKey) {
    MissionObserveTable& table = Table();
    auto it = table.byKey.find(gameKey);
    return it == table.byKey.end() ? nullptr : &it->second->info;
}

void MissionCliObserveGame(uint32_t gameKey) {
    if (!MissionCliFindEntry(gameKey)) {
        LogWrite(LOG_TYPE_ERROR, "MissionCliObserveGame: game %u is not in the list", gameKey);
        return;
    }
    uint32_t request[] = {MISSION_CS_OBSERVE, gameKey};
    MsgModuleSend(sizeof(request), request);
}

void MissionCliObserveRequestList() {
    MissionCliContext* context = IMissionCliGetContext();
    uint32_t now = TimeGetMs();
    if (context->lastMissionEventRequest && now - context->lastMissionEventRequest < MISSION_OBSERVE_LIST_MS) {
        FrameBroadcastMessage(UI_MSG_MISSION_EVENT_10F, 0, 0);
        return;
    }
    uint32_t request[] = {MISSION_CS_OBSERVE_LIST};
    MsgModuleSend(sizeof(request), request);
    context->lastMissionEventRequest = now ? now : 1;
}

int MsCliObserveOnGame(const uint32_t* head, uint32_t sideCount, const uint8_t* groups) {
    MissionObserveTable& table = Table();
    if (table.incoming.size() >= MISSION_OBSERVE_MAX_GAMES)
        return MsgModuleDrop("MissionCliObserveAdd", MSG_OBSERVE_GAME, "game beyond a full list", head[0]);
    auto game = std::make_unique<MissionObserveGame>();
    MissionObserveInfo& info = game->info;
    info.gameKey = head[0];
    info.values16[0] = head[1];
    info.values16[1] = head[2];
    for (unsigned i = 0; i < 3; ++i)
        info.values8[i] = head[3 + i];
    info.sideCount = sideCount < 2 ? sideCount : 2;
    size_t nameAt[2] = {};
    for (uint32_t s = 0; s < info.sideCount; ++s) {
        const uint8_t* group = groups + s * GROUP_BYTES;
        uint32_t w[GROUP_WORDS];
        memcpy(w, group, sizeof(w));
        MissionObserveSide& side = info.sides[s];
        side.value = w[1];
        side.flag0 = w[0] & 1;
        side.flag1 = (w[0] >> 1) & 1;
        for (unsigned i = 0; i < 5; ++i)
            side.bytes[i] = w[2 + i];
        side.value16 = w[7];
        side.last = w[8];
        const char16_t* name = (const char16_t*)(group + GROUP_WORDS * 4);
        size_t length = 0;
        while (length < MISSION_OBSERVE_NAME_CHARS && name[length])
            ++length;
        nameAt[s] = game->names.size();
        game->names.append(name, length).push_back(0);
    }
    for (uint32_t s = 0; s < info.sideCount; ++s)
        info.sides[s].name = game->names.c_str() + nameAt[s];
    table.incoming.push_back(std::move(game));
    return 1;
}

int MsCliObserveOnListEnd() {
    MissionObserveTable& table = Table();
    table.visible.clear();
    table.byKey.clear();
    for (auto& game : table.incoming) {
        table.byKey.emplace(game->info.gameKey, game.get());  // the first of a key wins
        table.visible.push_back(std::move(game));
    }
    table.incoming.clear();
    FrameBroadcastMessage(UI_MSG_MISSION_EVENT_10F, 0, 0);
    return 1;
}

void MsCliObserveClear(MissionObserveTable* table) {
    table->byKey.clear();
    table->visible.clear();
    table->incoming.clear();
}

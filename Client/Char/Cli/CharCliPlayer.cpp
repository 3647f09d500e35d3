#include "Client/Char/Cli/CharCliPlayer.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"

// Player ids come from server messages; the table never grows past this.
constexpr uint32_t CHAR_CLI_PLAYER_CAP = 0x10000;

struct CharCliPlayerEntry {
    uint32_t agent;
};

static TArray<CharCliPlayerEntry> s_players;

static CharCliPlayerEntry* Entry(uint32_t playerId, const char* what) {
    if (playerId >= CHAR_CLI_PLAYER_CAP) {
        LogWrite(LOG_TYPE_ERROR, "%s: player %u dropped: ids run below %u", what, playerId, CHAR_CLI_PLAYER_CAP);
        return nullptr;
    }
    if (playerId >= s_players.Count())
        s_players.SetCountZero(playerId + 1);
    return &s_players[playerId];
}

uint32_t CharCliPlayerGetAgent(uint32_t playerId) {
    CharCliPlayerEntry* entry = Entry(playerId, "CharCliPlayerGetAgent");
    // The character context's table grows alike, where the context has one.
    if (entry && PropGetSlot(PROP_SLOT_CHAR))
        ICharCliPlayerEntry(playerId, "CharCliPlayerGetAgent");
    return entry ? entry->agent : 0;
}

void CharCliOnPlayerJoin(uint32_t playerId, uint32_t agent) {
    if (CharCliPlayerEntry* entry = Entry(playerId, "CharCliOnPlayerJoin"))
        entry->agent = agent;
}

void CharCliOnPlayerLeave(uint32_t playerId) {
    if (CharCliPlayerEntry* entry = Entry(playerId, "CharCliOnPlayerLeave"))
        entry->agent = 0;
    // The character context's entry, where the context has one, forgets its agent as a cleared
    // agent is forgotten, and everything else but the names: the player's name stays known.
    if (!PropGetSlot(PROP_SLOT_CHAR))
        return;
    CharCliPlayerRecord* record = ICharCliPlayerEntry(playerId, "CharCliOnPlayerLeave");
    if (!record)
        return;
    if (record->agent)
        CharCliOnAgentClear(record->agent);
    // The player leaves the group it was in; its own group keeps its members, who still name it.
    CharCliPlayerGroupLeave(playerId);
    record = ICharCliPlayerEntry(playerId, "CharCliOnPlayerLeave");
    CharCliPlayerRecord reset;
    reset.groupMembers = std::move(record->groupMembers);
    reset.name = std::move(record->name);
    reset.codedName = std::move(record->codedName);
    reset.named = record->named;
    *record = std::move(reset);
}

void CharCliPlayersClear() {
    s_players.Clear();
}

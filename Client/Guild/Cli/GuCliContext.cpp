#include "Client/Guild/Cli/GuCliContext.h"

#include "Base/Rtl/Prop.h"
#include "Client/Guild/Cli/GuCliAlliance.h"
#include "Client/Guild/Cli/GuCliEvent.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Guild/Cli/GuCliMember.h"

#include <new>

constexpr uint32_t GUILD_GUID_HASH_START = 0x325D1EAE;
constexpr uint32_t GUILD_GUID_TABLE_SEED = 0x47554c44;

struct GuildGuidTable {
    uint32_t values[256];
    constexpr GuildGuidTable() : values() {
        uint32_t x = GUILD_GUID_TABLE_SEED;
        for (uint32_t& value : values) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            value = x;
        }
    }
};
static constexpr GuildGuidTable s_guidTable;

const uint32_t* GuildGuidHashTable() {
    return s_guidTable.values;
}

uint32_t GuildGuidHash(const uint8_t guid[GUILD_GUID_BYTES]) {
    const uint32_t* t = s_guidTable.values;
    uint32_t h = GUILD_GUID_HASH_START;
    for (unsigned i = 0; i < GUILD_GUID_BYTES; ++i)
        h += t[h >> 24] ^ t[guid[i]] ^ (h >> 6);
    return h;
}

void* IGuildCliContextCreate() {
    GuildCliContext* context = new GuildCliContext;
    PoolInit(&context->guildPool);
    return context;
}

void IGuildCliContextFree(void* value) {
    GuildCliContext* context = (GuildCliContext*)value;
    if (!context)
        return;
    IGuildCliResetContext(context);
    PoolFreeAll(&context->guildPool);
    delete context;
}

GuildCliContext* IGuildCliGetContext() {
    GuildCliContext* context = (GuildCliContext*)PropGetSlot(PROP_SLOT_GUILD);
    if (context)
        return context;
    static GuildCliContext* s_shared = (GuildCliContext*)IGuildCliContextCreate();
    return s_shared;
}

GuildCliGuild* IGuildCliGetGuild(GuildCliContext* context, uint32_t index) {
    if (index == 0)
        index = context->ownGuildIndex;
    if (index == 0 || index >= context->guilds.size())
        return nullptr;
    return context->guilds[index];
}

GuildCliGuild* IGuildCliFindGuildByGuid(GuildCliContext* context, const uint8_t guid[GUILD_GUID_BYTES]) {
    return context->guildHash.Find(GuildGuidKey(guid));
}

void IGuildCliFreeGuilds(GuildCliContext* context) {
    for (GuildCliGuild*& guild : context->guilds) {
        if (!guild)
            continue;
        context->guildHash.Unlink(guild);
        guild->~Guild();
        PoolFree(&context->guildPool, guild);
        guild = nullptr;
    }
    context->guilds.clear();
}

void IGuildCliResetContext(GuildCliContext* context) {
    context->hallMapId = GUILD_NO_MAP;
    context->characterName[0] = 0;
    context->motd[0] = 0;
    context->motdAuthor[0] = 0;
    context->connected = 0;
    context->ownGuildIndex = 0;
    context->playerRank = 0;
    context->connectValue = 0;
    memset(context->ownGuildGuid, 0, sizeof(context->ownGuildGuid));
    context->hostGuildIndex = 0;
    context->mapHolders = GuildMapHolders();
    IGuildCliAllianceClear(context);
    IGuildCliEventsClear(context);
    IGuildCliFreeGuilds(context);
    IGuildCliInvitesClear(context);
    IGuildCliMembersClear(context);
}

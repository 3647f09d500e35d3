#pragma once
// The guild client's state in property-context slot 15: the guild records the game server
// describes (index 0 names the player's own guild), the own guild and rank, its message of the
// day and hall, the guilds that hold maps, the own guild's members, invitations and history,
// and its alliance. Guild records come from a fixed-size block pool and are found by GUID
// through a hash of GuildGuidHash.

#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/StrHashKey.h"

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr uint32_t GUILD_RANKS = 6;
constexpr uint32_t GUILD_RANK_LEADER = 5;
constexpr uint32_t GUILD_INVITE_KINDS = 3;
constexpr uint32_t GUILD_FACTION_NONE = 4;
constexpr uint32_t GUILD_CATEGORY_NONE = 7;
constexpr uint32_t GUILD_NO_MAP = 880;
// A guild's status from which its cape data is valid, and from which the own hall may be used.
constexpr uint32_t GUILD_STATUS_CAPE = 20;
constexpr uint32_t GUILD_STATUS_HALL = 40;
constexpr unsigned GUILD_CAPE_WORDS = 7;
constexpr unsigned GUILD_NAME_CHARS = 32;
constexpr unsigned GUILD_TAG_CHARS = 5;
constexpr unsigned GUILD_PLAYER_CHARS = 20;
constexpr unsigned GUILD_NOTE_CHARS = 64;
constexpr unsigned GUILD_MOTD_CHARS = 256;
constexpr unsigned GUILD_GUID_BYTES = 16;

// Server data beyond these is refused with an error line: no guild shows more, and each table
// stays bounded whatever the server sends.
constexpr uint32_t GUILD_MAP_HOLDERS_MAX = 1024;  // per batch
constexpr uint32_t GUILD_MEMBERS_MAX = 4096;
constexpr uint32_t GUILD_INVITES_MAX = 256;
constexpr uint32_t GUILD_EVENTS_MAX = 1024;
constexpr uint32_t GUILD_ALLIANCE_MAX = 64;

enum : uint32_t {
    GUILD_FLAG_ALLIANCE = 0x1,  // an alliance entry has this guild's GUID
    GUILD_FLAG_FULL = 0x2,      // the record came as a full record
    GUILD_FLAG_MARKED = 0x4,    // message flag bit 0
    GUILD_FLAG_HOST = 0x8,      // message flag bit 1
};

// The hash of a GUID: h starts at 0x325D1EAE and takes each byte b in order as
// h += T[h >> 24] ^ T[b] ^ (h >> 6), over a fixed table T of 256 mixing values.
uint32_t GuildGuidHash(const uint8_t guid[GUILD_GUID_BYTES]);
// The mixing table: generated once, from seed 0x47554c44 ("GULD"), by the xorshift32 steps
// x ^= x << 13; x ^= x >> 17; x ^= x << 5, one value per step.
const uint32_t* GuildGuidHashTable();

struct GuildGuidKey {
    uint8_t guid[GUILD_GUID_BYTES];

    GuildGuidKey() : guid() {}
    explicit GuildGuidKey(const uint8_t* bytes) { memcpy(guid, bytes, GUILD_GUID_BYTES); }
    unsigned GetHash() const { return GuildGuidHash(guid); }
    bool operator==(const GuildGuidKey& other) const { return !memcmp(guid, other.guid, GUILD_GUID_BYTES); }
};

struct GuildClient {
    struct Guild : GuildGuidKey {
        THashLink hashLink;
        uint32_t index = 0;
        uint32_t value1 = 0;
        uint32_t status = 0;
        char16_t name[GUILD_NAME_CHARS] = {};
        uint32_t value2 = 0;
        uint32_t faction = GUILD_FACTION_NONE;
        uint32_t factionPoints = 0;
        uint32_t value3 = 0;
        char16_t tag[GUILD_TAG_CHARS] = {};
        uint32_t flags = 0;
        uint32_t cape[GUILD_CAPE_WORDS] = {};
        uint32_t category = GUILD_CATEGORY_NONE;
    };
};
using GuildCliGuild = GuildClient::Guild;

struct GuildMapHolder {
    uint32_t value;
    uint32_t side;  // 0 or 1; any other side is kept but counted under neither
    uint32_t points;
    char16_t name[GUILD_NAME_CHARS];
    char16_t tag[GUILD_TAG_CHARS];
    uint32_t cape[GUILD_CAPE_WORDS];
    uint32_t mapId;
};

struct GuildMapHolders {
    std::vector<GuildMapHolder> entries;  // by map id once the batch is complete
    uint32_t sideCount[2] = {};
    uint32_t batchComplete = 1;
    uint32_t batchByte = 0;
    uint32_t batchValue = 0;
};

struct GuildMemberRec : THashKeyStr {
    GuildMemberRec() : THashKeyStr(name) {}
    GuildMemberRec(const GuildMemberRec&) = delete;
    GuildMemberRec& operator=(const GuildMemberRec&) = delete;
    virtual ~GuildMemberRec() = default;

    THashLink hashLink;
    char16_t name[GUILD_PLAYER_CHARS] = {};  // the key; windows hold its address as the member's handle
    char16_t characterName[GUILD_PLAYER_CHARS] = {};
    char16_t inviter[GUILD_PLAYER_CHARS] = {};
    char16_t note[GUILD_NOTE_CHARS] = {};
    uint32_t value = 0;
    uint32_t statusTime = 0;  // TimeGetMs when added or its value and status last changed
    uint32_t joinDate = 0;    // low 16 bits days since 1900-01-01, high 16 bits minutes
    uint32_t rank = 0;
    uint32_t status = 0;
    uint32_t slot = 0;
};

enum : uint32_t {
    GUILD_UPDATE_CHARACTER = 0x1,
    GUILD_UPDATE_NOTE = 0x2,
    GUILD_UPDATE_STATUS = 0x4,
    GUILD_UPDATE_RANK = 0x8,
};

struct GuildMemberUpdate {
    uint32_t flags;
    char16_t characterName[GUILD_PLAYER_CHARS];
    char16_t note[GUILD_NOTE_CHARS];
    uint32_t value;
    uint32_t rank;
    uint32_t status;
};

struct GuildInvite {
    char16_t guildName[GUILD_NAME_CHARS];
    char16_t guildTag[GUILD_TAG_CHARS];
    char16_t inviter[GUILD_NAME_CHARS];
    uint32_t value1;
    uint32_t receivedTime;
    uint32_t value2;
    uint32_t slot;
    uint32_t kind;  // 0 to an alliance, 1 as a member, 2 as a guest
    uint8_t guid[GUILD_GUID_BYTES];
};

struct GuildEvent {
    uint32_t value;
    char16_t text[GUILD_NOTE_CHARS];
    uint32_t index;
};

struct GuildAllianceEntry : GuildGuidKey {
    TLink link;
    THashLink hashLink;
    uint32_t guildIndex = 0;  // 0 until a guild record with its GUID is known
    uint32_t value = 0;
    uint32_t rank = 0;  // 3 the leading guild, 2 a member guild, 1 another standing
};

// Records by slot; slot 0 stays empty so that 0 means none, and freed slots are handed out
// again last-freed first.
template <class T>
struct GuildSlotTable {
    std::vector<T*> slots = std::vector<T*>(1, nullptr);
    std::vector<uint32_t> freeSlots;

    uint32_t Take(T* record) {
        uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
            slots[slot] = record;
        } else {
            slot = (uint32_t)slots.size();
            slots.push_back(record);
        }
        return slot;
    }
    void Release(uint32_t slot) {
        slots[slot] = nullptr;
        freeSlots.push_back(slot);
    }
    T* Get(uint32_t slot) const { return slot < slots.size() ? slots[slot] : nullptr; }
    // Deletes every record and keeps only the reserved slot.
    void Clear() {
        for (T* record : slots)
            delete record;
        slots.assign(1, nullptr);
        freeSlots.clear();
    }
};

struct GuildCliContext {
    GuildCliContext()
        : allianceList(&GuildAllianceEntry::link), allianceHash(&GuildAllianceEntry::hashLink),
          guildHash(&GuildCliGuild::hashLink), memberHash(&GuildMemberRec::hashLink) {}

    GuildAllianceEntry* ownAllianceEntry = nullptr;  // rank 3, not in the list
    TList<GuildAllianceEntry> allianceList;          // a rank-3 entry at the front, others at the back
    THash<GuildAllianceEntry, GuildGuidKey> allianceHash;
    uint32_t allianceCount = 0;

    char16_t characterName[GUILD_PLAYER_CHARS] = {};
    uint32_t connected = 0;
    uint32_t ownGuildIndex = 0;
    uint8_t ownGuildGuid[GUILD_GUID_BYTES] = {};
    uint32_t hallMapId = GUILD_NO_MAP;
    char16_t motd[GUILD_MOTD_CHARS] = {};
    char16_t motdAuthor[GUILD_PLAYER_CHARS] = {};
    uint32_t playerRank = 0;
    uint32_t connectValue = 0;
    GuildMapHolders mapHolders;
    std::vector<GuildEvent*> events;  // index and arrival order
    uint32_t hostGuildIndex = 0;

    Pool guildPool;
    std::vector<GuildCliGuild*> guilds;  // by guild index; empty indexes null
    THash<GuildCliGuild, GuildGuidKey> guildHash;

    GuildSlotTable<GuildInvite> invites;
    uint32_t inviteCounts[GUILD_INVITE_KINDS] = {};

    GuildSlotTable<GuildMemberRec> members;
    uint32_t memberCount = 0;
    uint32_t rankCounts[GUILD_RANKS] = {};
    THash<GuildMemberRec, THashKeyStr> memberHash;
    GuildMemberUpdate* memberUpdate = nullptr;
};

void* IGuildCliContextCreate();
void IGuildCliContextFree(void* value);
// The current context's guild state; outside a registered context one process-wide record.
GuildCliContext* IGuildCliGetContext();

// The record of a guild index (0: the own guild), null when there is none.
GuildCliGuild* IGuildCliGetGuild(GuildCliContext* context, uint32_t index);
// The first record with this GUID, null when there is none.
GuildCliGuild* IGuildCliFindGuildByGuid(GuildCliContext* context, const uint8_t guid[GUILD_GUID_BYTES]);
// Every guild record back to the pool, the table and the hash emptied.
void IGuildCliFreeGuilds(GuildCliContext* context);
// Everything back to the start values; the alliance's clearing is announced.
void IGuildCliResetContext(GuildCliContext* context);

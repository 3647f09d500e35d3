#pragma once
// The maps of the game, the maps each world's map shows, and the port maps per chapter row.

#include <stdint.h>

constexpr unsigned MISSIONS = 880;  // map ids 0 to 879; 880 is no map

enum : uint32_t {
    MISSION_FLAG_PARTY_WARNING = 0x100,        // with minParty: warn of a smaller party
    MISSION_FLAG_RESTRICT_SKILLS = 0x40000,    // bars skills of skill flag 0x80000 or 0x2000000
    MISSION_FLAG_NO_PARTY_WARNING = 0x80000,
    MISSION_FLAG_HAS_SUCCESSOR = 0x8000000,    // successor replaces the map on the map
};

struct ConstMissionClientData {
    uint32_t chapter;       // 0 to 5
    uint32_t world;         // 0 to 5, the world map that shows the map
    uint32_t region;        // 0 to 27, the loading screen's pictures
    uint32_t type;          // 0 to 21
    uint32_t flags;         // MISSION_FLAG_* and others
    uint32_t picture;       // file id, 0 for none
    uint32_t minParty;      // 1 to 8
    uint32_t maxParty;      // 1 to 12
    uint32_t partyReserve;  // the party search shows maxParty - partyReserve
    uint32_t secondParty;   // 1 to 12
    uint32_t holderKind;    // non-zero: the map window shows the map's holder
    uint32_t world2State;
    uint32_t minLevel;      // 1 or 20
    uint32_t maxLevel;      // 20, 15 or 10
    uint32_t questBit;      // bit of the character's quest bits; 1453 = none
    uint32_t successor;     // map id; MISSIONS = none
    int32_t position[2];    // icon on the world map, world-map coordinates
    int32_t area1[4];       // two corners (x, y, x, y); 0 when none
    int32_t area2[4];
    uint32_t secondPicture; // file id, 0 for none
    uint32_t reserved[2];
    uint32_t name;          // text ids
    uint32_t description;
};
static_assert(sizeof(ConstMissionClientData) == 31 * 4);

struct ConstWorldMissions {
    uint32_t count;
    const uint32_t* maps;  // ascending
};

struct ConstMissionChapterData {
    uint32_t mapA;  // the port of travel; MISSIONS = none
    uint32_t mapB;
    uint32_t mapC;
    uint32_t count;
    const uint32_t* chapters;
};

const ConstMissionClientData* ConstMissionGetClientData(unsigned mapId);
// For a map id from outside (the servers): null when it names no map.
const ConstMissionClientData* ConstMissionFindClientData(uint32_t mapId);
const uint32_t* ConstMissionGetWorldMissions(unsigned world, unsigned* count);
const ConstMissionChapterData* ConstMissionGetChapterData(unsigned row);

#include "Client/Ui/Char/UiChSummary.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Char/CharData.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliSummary.h"

#include <string.h>

namespace {
constexpr unsigned APPEARANCE_SEX = 6;
// A map whose client data carries this flag is never stored as the last location.
constexpr uint32_t MAP_FLAG_NOT_RETURNED = 0x400;
constexpr uint32_t CHAPTER_MAX = 15, SECOND_PROFESSION_MAX = 15, LEVEL_MAX = 31;
}  // namespace

UiChSummary* UiChSummaryGetShared() {
    static UiChSummary s_shared;
    return &s_shared;
}

bool UiChSummaryRead(UiChSummary* summary, unsigned bytes, const void* data, bool* stale) {
    *stale = false;
    *summary = UiChSummary();
    if (!data)
        return false;
    if (bytes == 8) {
        memcpy(&summary->appearance, data, 4);
        return true;
    }
    if (bytes == 1 && *(const uint8_t*)data == 0)
        return true;
    CharSummary read = {};
    uint32_t upgraded = 0;
    if (!MissionCliReadCharSummary(bytes, data, &read, &upgraded))
        return false;
    *stale = upgraded != 0;
    summary->appearance = read.compositeWord;
    summary->chapter = (int32_t)read.stateValue;
    memcpy(summary->locationKey, read.guildKey, sizeof(summary->locationKey));
    unsigned parts = read.partCount < CHAR_SUMMARY_MAX_PARTS ? read.partCount : CHAR_SUMMARY_MAX_PARTS;
    for (unsigned i = 0; i < parts; ++i)
        summary->components.push_back({read.partIds[i], read.partColors[i], read.partValues[i]});
    summary->level = read.displayValue;
    summary->mapId = read.mapId;
    summary->locationCode = read.statusValue;
    summary->pvp = read.pvpOnly;
    summary->secondProfession = read.secondProfession;
    summary->flagA = read.displayFlag3;
    summary->modeBit0 = read.playerFlag0;
    summary->modeBit3 = read.playerFlag2;
    summary->modeBit1 = read.playerFlag1;
    return true;
}

void UiChSummaryWrite(const UiChSummary& summary, TArray<uint8_t>* stored) {
    CharSummary write = {};
    write.compositeWord = summary.appearance;
    write.stateValue = (uint32_t)summary.chapter;
    memcpy(write.guildKey, summary.locationKey, sizeof(write.guildKey));
    unsigned parts = (unsigned)summary.components.size();
    write.partCount = parts < CHAR_SUMMARY_MAX_PARTS ? parts : CHAR_SUMMARY_MAX_PARTS;
    for (unsigned i = 0; i < write.partCount; ++i) {
        write.partIds[i] = summary.components[i].compositeId;
        write.partColors[i] = summary.components[i].colour;
        write.partValues[i] = summary.components[i].flags;
    }
    write.displayValue = summary.level;
    write.mapId = summary.mapId;
    write.statusValue = summary.locationCode;
    write.pvpOnly = summary.pvp;
    write.secondProfession = summary.secondProfession;
    write.displayFlag3 = summary.flagA;
    write.playerFlag0 = summary.modeBit0;
    write.playerFlag2 = summary.modeBit3;
    write.playerFlag1 = summary.modeBit1;
    MissionCliWriteCharSummary(write, stored);
}

static unsigned LiveComponentCount(const UiChSummaryLive& live) {
    unsigned count = live.componentCount < UI_CH_SUMMARY_MAX_COMPONENTS ? live.componentCount
                                                                          : UI_CH_SUMMARY_MAX_COMPONENTS;
    if (count)
        ASSERT_MSG(live.compositeIds && live.colours && live.flags, "compositeIds && colors && flags");
    return count;
}

static bool LocationEqual(const UiChSummary& summary, const UiChSummaryLive& live) {
    return !memcmp(summary.locationKey, live.locationKey, sizeof(summary.locationKey)) &&
           summary.mapId == live.mapId && summary.locationCode == live.locationCode;
}

// A PvP character has no chapter of its own.
static int32_t StoredChapter(const UiChSummaryLive& live) {
    return live.pvp && live.chapter == 1 ? 0 : live.chapter;
}

// The chapter compares as it is stored, so that a PvP character does not count as changed on
// every update; flag A counts too, or its change alone would never be sent.
static bool Unchanged(const UiChSummary& summary, const UiChSummaryLive& live, unsigned count) {
    if (summary.pvp != live.pvp || summary.appearance != live.appearance || summary.level != live.level ||
        summary.chapter != StoredChapter(live) || summary.secondProfession != live.secondProfession ||
        summary.flagA != live.flagA)
        return false;
    if (live.locationValid && !LocationEqual(summary, live))
        return false;
    if (summary.modeBit0 != live.modeBit0 || summary.modeBit3 != live.modeBit3 || summary.modeBit1 != live.modeBit1)
        return false;
    if (summary.components.size() != count)
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (summary.components[i] != UiChSummaryComponent{live.compositeIds[i], live.colours[i], live.flags[i]})
            return false;
    return true;
}

static bool MapNotReturned(uint32_t mapId) {
    if (mapId >= MISSIONS)
        return false;
    const ConstMissionClientData* data = ConstMissionFindClientData(mapId);
    return data && (data->flags & MAP_FLAG_NOT_RETURNED);
}

bool UiChSummaryUpdate(UiChSummary* summary, const UiChSummaryLive& live) {
    unsigned count = LiveComponentCount(live);
    if (Unchanged(*summary, live, count))
        return false;
    if (live.locationValid && !LocationEqual(*summary, live) && !MapNotReturned(live.mapId)) {
        memcpy(summary->locationKey, live.locationKey, sizeof(summary->locationKey));
        summary->mapId = live.mapId;
        summary->locationCode = live.locationCode;
    }
    summary->appearance = live.appearance;
    summary->level = live.level;
    summary->secondProfession = live.secondProfession;
    summary->flagA = live.flagA;
    summary->modeBit0 = live.modeBit0;
    summary->modeBit3 = live.modeBit3;
    summary->modeBit1 = live.modeBit1;
    summary->chapter = StoredChapter(live);
    summary->pvp = live.pvp;
    summary->components.resize(count);
    for (unsigned i = 0; i < count; ++i)
        summary->components[i] = {live.compositeIds[i], live.colours[i], live.flags[i]};
    return true;
}

bool UiChSummaryGetComposite(const UiChSummary& summary, uint32_t index, uint32_t* compositeId, uint32_t* colour,
                             uint32_t* flags) {
    ASSERT_MSG(compositeId, "compositeId");
    ASSERT_MSG(colour, "color");
    if (index >= summary.components.size()) {
        *compositeId = *colour = 0;
        if (flags)
            *flags = 0;
        return false;
    }
    const UiChSummaryComponent& component = summary.components[index];
    *compositeId = component.compositeId;
    *colour = component.colour;
    if (flags)
        *flags = component.flags;
    return true;
}

uint32_t UiChSummaryGetProfession(const UiChSummary& summary) {
    return CharDataAppearanceGet(CHAR_APPEARANCE_PRIMARY, summary.appearance);
}

uint32_t UiChSummaryGetSex(const UiChSummary& summary) {
    return CharDataAppearanceGet(APPEARANCE_SEX, summary.appearance);
}

bool UiChSummaryHasLocationKey(const UiChSummary& summary) {
    for (uint32_t word : summary.locationKey)
        if (word)
            return true;
    return false;
}

bool UiChSummaryValidate(const UiChSummary& summary) {
    return summary.components.size() <= UI_CH_SUMMARY_MAX_COMPONENTS && summary.chapter >= 0 &&
           (uint32_t)summary.chapter <= CHAPTER_MAX && summary.secondProfession <= SECOND_PROFESSION_MAX &&
           summary.level <= LEVEL_MAX;
}

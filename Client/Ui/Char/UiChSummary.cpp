#include "Client/Ui/Char/UiChSummary.h"

#include "Client/Mission/Cli/MsCliSummary.h"

#include <string.h>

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

bool UiChSummaryHasLocationKey(const UiChSummary& summary) {
    for (uint32_t word : summary.locationKey)
        if (word)
            return true;
    return false;
}

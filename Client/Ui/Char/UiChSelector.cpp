#include "Client/Ui/Char/UiChSelector.h"

#include "Client/Const/Tool/ConstMission.h"

namespace {
const uint32_t BACKGROUND_BY_REGION[] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420, 164408, 164416, 164412, 256676, 256674,
    256670, 256672, 256678, 283980, 283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};
}  // namespace

uint32_t UiChSelectorBackgroundFile(const UiChEntry& entry) {
    UiChSummary summary;
    if (!UiChEntryReadSummary(entry, &summary))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    const ConstMissionClientData* data = ConstMissionFindClientData(summary.mapId);
    return data ? UiChSelectorRegionBackground(data->region) : UI_CH_CARD_BACKGROUND_UNKNOWN;
}

uint32_t UiChSelectorRegionBackground(uint32_t region) {
    if (region >= sizeof(BACKGROUND_BY_REGION) / sizeof(BACKGROUND_BY_REGION[0]))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    return BACKGROUND_BY_REGION[region];
}

void UiChPortraitBeginFrame(UiChPortraitTurn* turn) {
    turn->drawn = 0;
}

unsigned UiChPortraitNextTarget(UiChPortraitTurn* turn) {
    if (turn->drawn >= UI_CH_PORTRAIT_TARGETS)
        return UI_CH_PORTRAIT_NONE;
    ++turn->drawn;
    turn->cursor = (turn->cursor + 1) % UI_CH_PORTRAIT_TARGETS;
    return turn->cursor;
}

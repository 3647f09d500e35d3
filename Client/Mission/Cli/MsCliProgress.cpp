#include "Client/Mission/Cli/MsCliProgress.h"

#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <math.h>
#include <string.h>

enum : unsigned {
    MSG_BAR_ADDED = 416,
    MSG_BAR_REMOVED = 417,
    MSG_BAR_VALUE = 418,
    MSG_BAR_TEXTS = 419,
};

static MissionProgressTable& Table() {
    return IMissionCliGetContext()->progress;
}

static float Float(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

static float Clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

// A rate or fill that is not a finite number would poison every later frame's fill.
static bool Finite(uint32_t rate, uint32_t fill) {
    return isfinite(Float(rate)) && isfinite(Float(fill));
}

static MissionProgressBar* Find(uint32_t id) {
    return id < MISSION_PROGRESS_BARS ? Table().bars[id].get() : nullptr;
}

static void SetNumbers(MissionProgressBar* bar, uint32_t value, uint32_t rate, uint32_t fill, uint32_t extra0,
                       uint32_t extra1) {
    bar->value = (int8_t)value;
    bar->rate = Float(rate);
    bar->fill = Clamp01(Float(fill));
    bar->extra[0] = extra0;
    bar->extra[1] = extra1;
}

void MissionCliProgressAdvance(float dt) {
    MissionProgressTable& table = Table();
    for (uint32_t id : table.order) {
        MissionProgressBar* bar = table.bars[id].get();
        bar->fill = Clamp01(bar->fill + dt * bar->rate);
    }
}

bool MissionCliGetProgress(uint32_t id, MissionProgressInfo* info) {
    memset(info, 0, sizeof(*info));
    const MissionProgressBar* bar = Find(id);
    if (!bar)
        return false;
    info->id = bar->id;
    info->text1 = bar->text1.empty() ? nullptr : bar->text1.c_str();
    info->text2 = bar->text2.empty() ? nullptr : bar->text2.c_str();
    info->value = bar->value;
    info->rate = bar->rate;
    info->fill = bar->fill;
    info->extra[0] = bar->extra[0];
    info->extra[1] = bar->extra[1];
    return true;
}

int MsCliProgressOnAdded(uint32_t id, const char16_t* text1, const char16_t* text2, uint32_t value, uint32_t rate,
                         uint32_t fill, uint32_t extra0, uint32_t extra1) {
    if (id >= MISSION_PROGRESS_BARS)
        return MsgModuleDrop("MissionCliProgressAdd", MSG_BAR_ADDED, "id", id);
    MissionProgressTable& table = Table();
    if (table.bars[id])
        return MsgModuleDrop("MissionCliProgressAdd", MSG_BAR_ADDED, "id in use", id);
    if (!Finite(rate, fill))
        return MsgModuleDrop("MissionCliProgressAdd", MSG_BAR_ADDED, "rate or fill not a number", id);
    auto bar = std::make_unique<MissionProgressBar>();
    bar->id = id;
    bar->text1 = text1;
    bar->text2 = text2;
    SetNumbers(bar.get(), value, rate, fill, extra0, extra1);
    table.bars[id] = std::move(bar);
    table.order.push_back(id);
    uint32_t payload[1] = {id};
    FrameBroadcastMessage(UI_MSG_MISSION_PROGRESS_ADDED, (uintptr_t)payload, 0);
    return 1;
}

int MsCliProgressOnRemoved(uint32_t id) {
    if (!Find(id))
        return MsgModuleDrop("MissionCliProgressRemove", MSG_BAR_REMOVED, "unknown id", id);
    uint32_t payload[1] = {id};
    FrameBroadcastMessage(UI_MSG_MISSION_PROGRESS_REMOVED, (uintptr_t)payload, 0);
    MissionProgressTable& table = Table();
    table.bars[id].reset();
    table.order.erase(std::find(table.order.begin(), table.order.end(), id));
    return 1;
}

int MsCliProgressOnValue(uint32_t id, uint32_t value, uint32_t rate, uint32_t fill, uint32_t extra0,
                         uint32_t extra1) {
    MissionProgressBar* bar = Find(id);
    if (!bar)
        return MsgModuleDrop("MissionCliProgressValue", MSG_BAR_VALUE, "unknown id", id);
    if (!Finite(rate, fill))
        return MsgModuleDrop("MissionCliProgressValue", MSG_BAR_VALUE, "rate or fill not a number", id);
    SetNumbers(bar, value, rate, fill, extra0, extra1);
    struct {
        uint32_t id;
        float rate, fill;
    } payload = {id, bar->rate, bar->fill};
    FrameBroadcastMessage(UI_MSG_MISSION_PROGRESS_VALUE, (uintptr_t)&payload, 0);
    return 1;
}

int MsCliProgressOnTexts(uint32_t id, const char16_t* text1, const char16_t* text2) {
    MissionProgressBar* bar = Find(id);
    if (!bar)
        return MsgModuleDrop("MissionCliProgressTexts", MSG_BAR_TEXTS, "unknown id", id);
    bar->text1 = text1;
    bar->text2 = text2;
    struct {
        uint32_t id;
        float rate, fill;
    } payload = {id, bar->rate, bar->fill};
    FrameBroadcastMessage(UI_MSG_MISSION_PROGRESS_VALUE, (uintptr_t)&payload, 0);
    return 1;
}

void MsCliProgressClear(MissionProgressTable* table) {
    for (auto& bar : table->bars)
        bar.reset();
    table->order.clear();
}

#include "Client/AgentView/AvMannequin.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Composite/CpsEnum.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Download/DnApi.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <memory>
#include <vector>

namespace {

// By slot; a record is made on first use and kept until shutdown.
std::vector<std::unique_ptr<AvMannequinRecord>> s_mannequins;

bool SlotInRange(uint32_t slot, const char* operation) {
    if (slot < AV_MANNEQUINS)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: mannequin %u of %u: dropped", operation, slot, AV_MANNEQUINS);
    return false;
}

AvMannequinRecord* Get(uint32_t slot) {
    if (slot >= s_mannequins.size())
        s_mannequins.resize(slot + 1);
    if (!s_mannequins[slot])
        s_mannequins[slot] = std::make_unique<AvMannequinRecord>();
    return s_mannequins[slot].get();
}

void Undress(AvMannequinRecord* record) {
    if (record->composite) {
        HandleClose(record->composite);
        record->composite = nullptr;
    }
    if (record->model) {
        HandleClose(record->model);
        record->model = nullptr;
    }
    record->dressed = false;
    record->itemCount = 0;
}

bool Finite(const float* values, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (!isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

void AvMannequinSet(uint32_t slot, uint32_t appearance, unsigned count, const uint32_t compositeIds[AV_MANNEQUIN_ITEMS],
                    const uint32_t colours[AV_MANNEQUIN_ITEMS], const uint8_t dyes[AV_MANNEQUIN_ITEMS]) {
    if (!SlotInRange(slot, "AvMannequinSet"))
        return;
    if (count > AV_MANNEQUIN_ITEMS) {
        LogWrite(LOG_TYPE_ERROR, "AvMannequinSet (mannequin %u): %u items of %u: dropped", slot, count,
                 AV_MANNEQUIN_ITEMS);
        return;
    }
    AvMannequinRecord* record = Get(slot);
    Undress(record);
    record->dressed = true;
    record->appearance = appearance;
    record->itemCount = count;
    for (unsigned i = 0; i < AV_MANNEQUIN_ITEMS; ++i) {
        record->compositeIds[i] = i < count ? compositeIds[i] : 0;
        record->colours[i] = i < count ? colours[i] : 0;
        record->dyes[i] = i < count ? dyes[i] : 0;
    }
    // The composite's own size is the appearance's; the mannequin's is fixed below.
    record->composite = CompositeCreatePlayer(COMPOSITE_PLAYER_MODEL_FLAG, 0, appearance, record->position,
                                              &record->model, nullptr);
    // An id of 0 among the server's items names nothing (the file listing below logs it).
    for (unsigned i = 0; i < count; ++i)
        if (record->compositeIds[i])
            CompositeSetComponent(record->composite, record->compositeIds[i], record->colours[i], record->dyes[i]);
    // What is not local yet is fetched; the figure shows what is loaded meanwhile.
    std::vector<uint32_t> files;
    CompositeEnumFiles(count, record->compositeIds, &files);
    if (!files.empty())
        DownloadRequest((unsigned)files.size(), files.data(), DOWNLOAD_FLAG_HIGH_PRIORITY);
    if (record->model) {
        ModelSetPosition(record->model, record->position, {record->facing[0], record->facing[1], 0});
        ModelPlaySequence(record->model, AV_MANNEQUIN_SEQUENCE, 0);
        ModelSetScale(record->model, AV_MANNEQUIN_SCALE);
    }
}

void AvMannequinRemove(uint32_t slot) {
    if (!SlotInRange(slot, "AvMannequinRemove"))
        return;
    if (slot < s_mannequins.size() && s_mannequins[slot])
        Undress(s_mannequins[slot].get());
}

void AvMannequinPlace(uint32_t slot, const float position[3], const float facing[2]) {
    if (!SlotInRange(slot, "AvMannequinPlace"))
        return;
    if (!Finite(position, 3) || !Finite(facing, 2)) {
        LogWrite(LOG_TYPE_ERROR, "AvMannequinPlace (mannequin %u): a point that is not a number: dropped", slot);
        return;
    }
    AvMannequinRecord* record = Get(slot);
    record->position = {position[0], position[1], position[2]};
    record->facing[0] = facing[0];
    record->facing[1] = facing[1];
}

const AvMannequinRecord* AvMannequinFind(uint32_t slot) {
    return slot < s_mannequins.size() ? s_mannequins[slot].get() : nullptr;
}

void AvMannequinCollect(float, TArray<HGrModel>* models) {
    float eye[3];
    AvGetViewPoint(eye);
    for (const std::unique_ptr<AvMannequinRecord>& record : s_mannequins) {
        if (!record || !record->model)
            continue;
        float dx = record->position.x - eye[0];
        float dy = record->position.y - eye[1];
        float dz = record->position.z - eye[2];
        if (dx * dx + dy * dy + dz * dz < AV_MANNEQUIN_DRAW_DISTANCE * AV_MANNEQUIN_DRAW_DISTANCE)
            ModelAnimate(record->model, 0, models, 0);
    }
}

void AvMannequinShutdown() {
    for (std::unique_ptr<AvMannequinRecord>& record : s_mannequins)
        if (record)
            Undress(record.get());
    s_mannequins.clear();
}

#include "Engine/Model/ModelImpostor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <vector>

namespace {

struct ImpostorRecord {
    uint32_t index = 0;  // 0 while the record is free
    const ModelSkeleton* skeleton = nullptr;
    Vec3 position = {0, 0, 0};
    Vec3 forward = {0, 0, 0};
    Vec3 up = {0, 0, 0};
    uint32_t angleCount = 0;
    uint32_t option = 0;
    float fade = -1;
};

// Slot 0 is never handed out: an impostor id of 0 means none.
std::vector<ImpostorRecord> s_impostors(1);
std::vector<uint32_t> s_free;
uint32_t s_live;

}  // namespace

uint32_t ImpostorCreate(const ModelGeometry* geometry, const ModelSkeleton* skeleton, const Vec3& position,
                        const Vec3& forward, const Vec3& up, uint32_t angleCount, uint32_t option) {
    (void)geometry;
    uint32_t id;
    if (!s_free.empty()) {
        id = s_free.back();
        s_free.pop_back();
    } else {
        id = (uint32_t)s_impostors.size();
        s_impostors.emplace_back();
    }
    ASSERT(id);
    ImpostorRecord& r = s_impostors[id];
    r = {id, skeleton, position, forward, up, angleCount, option, -1};
    ++s_live;
    return id;
}

void ImpostorDestroy(uint32_t impostorId) {
    ASSERT(impostorId < s_impostors.size() && s_impostors[impostorId].index == impostorId);
    s_impostors[impostorId] = ImpostorRecord{};
    s_free.push_back(impostorId);
    --s_live;
}

uint32_t IImpostorGetLiveCount() {
    return s_live;
}

#include "Client/Ui/Char/UiChModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

UiChModel* UiChModel::Create() {
    return new UiChModel;
}

void UiChModel::Release() {
    ASSERT(m_refCount);
    if (--m_refCount == 0)
        delete this;
}

void UiChModel::SetPosition(const Vec3& position, float facing) {
    m_position = position;
    m_facing = facing;
}

void UiChModel::SetSequence(unsigned sequence, unsigned count, const uint32_t* ids) {
    ASSERT(sequence < 7);
    m_sequence[sequence] = count ? ids[0] : 0;
}

bool UiChModel::Measure(float heights[3]) const {
    heights[0] = heights[1] = heights[2] = 0;
    return false;
}

void UiChModel::AddPart(uint32_t compositeId, uint32_t colour, uint32_t count) {
    m_parts.push_back({compositeId, colour, count});
    m_placeholderChapter = 0;
}

void UiChModel::ResetParts() {
    m_parts.clear();
    m_professionPart = 0;
}

void UiChModel::SetPlaceholder(uint32_t chapter, uint32_t look) {
    m_placeholderChapter = chapter;
    m_placeholderLook = look;
}

void UiChModel::Equip(uint32_t itemId, uint32_t slot) {
    ASSERT(slot < 9);
    m_items[slot] = itemId;
}

void UiChModel::Tick(float, std::vector<HGrModel>*) {}

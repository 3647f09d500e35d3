#include "Client/Ui/Char/UiChModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>

namespace {
constexpr uint32_t PLAYER_COMPOSITE_FLAGS = 0;
constexpr uint32_t PLAY_FIRST = 0, PLAY_CONTINUE = 2;
constexpr unsigned APPEARANCE_BODY_SCALE = 5;
constexpr int32_t BODY_SCALE_SMALLEST = -8, BODY_SCALE_LARGEST = 7;
// A new model starts somewhere in the first half of its sequence.
constexpr uint32_t PHASE_STEPS = 50;
constexpr float PHASE_STEP = 0.01f;
constexpr uint32_t STARTER_CHAPTER_FIRST = 1, STARTER_CHAPTER_LAST = 5;
constexpr uint32_t STARTER_PROFESSIONS = 11;
constexpr unsigned STARTER_TYPES = 4;
constexpr uint32_t HIGHLIGHT_EFFECT = 4;

const uint32_t DEFAULT_SEQUENCES[UI_CH_MODEL_SEQUENCES] = {0, 0x8985FC38, 0, 0x7F6FAA22, 0xC2420D5A, 0xD0EB63A4, 0x372E7A83};

UiChModel* s_selected = nullptr;
}  // namespace

UiChModel* UiChModel::Create() {
    return new UiChModel;
}

UiChModel::UiChModel() {
    for (unsigned i = 0; i < UI_CH_MODEL_SEQUENCES; ++i)
        if (DEFAULT_SEQUENCES[i])
            m_sequence[i].push_back(DEFAULT_SEQUENCES[i]);
}

UiChModel::~UiChModel() {
    ASSERT_MSG(!m_refCount, "!m_refCount");
    m_render.Trim(0);
    if (s_selected == this) {
        CompositeSetPlayer(nullptr);
        s_selected = nullptr;
    }
    if (m_linked) {
        if (m_model)
            ModelUnlink(m_model, m_linkKey, m_linked);
        HandleClose(m_linked);
    }
    if (m_composite)
        HandleClose(m_composite);
    if (m_model)
        HandleClose(m_model);
}

void UiChModel::Release() {
    ASSERT(m_refCount);
    if (--m_refCount == 0)
        delete this;
}

bool UiChModel::IsSelected() const {
    return s_selected == this;
}

void UiChModel::Select() {
    s_selected = this;
    CompositeSetPlayer(m_composite);
}

void UiChModel::Place() {
    if (m_model)
        ModelSetPosition(m_model, m_position, m_facing);
}

void UiChModel::SetPosition(const Vec3& position, const Vec3& facing) {
    m_position = position;
    float length = sqrtf(facing.x * facing.x + facing.y * facing.y);
    // A scene without a facing gives none (a zero vector, or one that is not a number).
    m_facing = length > 0 && isfinite(length) ? Vec3{facing.x / length, facing.y / length, 0} : Vec3{0, 1, 0};
    Place();
}

void UiChModel::SetPosition(const Vec3& position, float facing) {
    SetPosition(position, Vec3{sinf(facing), cosf(facing), 0});
}

void UiChModel::SetSequence(unsigned sequence, unsigned count, const uint32_t* ids) {
    ASSERT_MSG(sequence < UI_CH_MODEL_SEQUENCES, "sequence < arrsize(m_sequence)");
    ASSERT(!count || ids);
    m_sequence[sequence].assign(ids, ids + count);
}

void UiChModel::Play(unsigned sequence, uint32_t playFlags) {
    ASSERT_MSG(m_model, "m_model");
    const std::vector<uint32_t>& ids = m_sequence[sequence];
    uint32_t id;
    if (!ids.empty())
        id = ids[ids.size() == 1 ? 0 : RandomU32() % ids.size()];
    else
        id = m_sequence[UI_CH_MODEL_IDLE].empty() ? DEFAULT_SEQUENCES[UI_CH_MODEL_IDLE] : m_sequence[UI_CH_MODEL_IDLE][0];
    uint32_t count = 0, first = 0;
    ModelGetSequenceRange(m_model, id, &count, &first);
    m_sequenceIndex = count ? first + RandomU32() % count : 0;
    ModelSequenceInfo info = {};
    ModelGetSequenceInfo(m_model, m_sequenceIndex, &info);
    m_duration = info.duration;
    m_elapsed = 0;
    ModelPlaySequenceIndex(m_model, m_sequenceIndex, playFlags);
}

void UiChModel::SetComposite(uint32_t appearance) {
    m_appearance = appearance;
    if (m_composite && CompositeSetAppearance(m_composite, appearance, nullptr))
        return;
    if (m_composite)
        HandleClose(m_composite);
    HModel model = nullptr;
    m_composite = CompositeCreatePlayer(PLAYER_COMPOSITE_FLAGS, 0, appearance, m_position, &model, nullptr);
    ASSERT_MSG(m_composite, "m_composite");
    ASSERT_MSG(model, "model");
    if (s_selected == this)
        CompositeSetPlayer(m_composite);
    // Items shown before stay on: they are part of what the preview wears.
    m_render.Trim(0);
    if (m_model) {
        float elapsed = m_elapsed;
        // The linked item goes over to the new model.
        if (m_linked)
            ModelUnlink(m_model, m_linkKey, m_linked);
        HandleClose(m_model);
        m_model = model;
        if (m_linked)
            ModelLink(m_model, m_linkKey, m_linked, 0);
        Play(UI_CH_MODEL_IDLE, PLAY_CONTINUE);
        m_elapsed = elapsed;
        // A model still waiting for its parts does not move: it catches up once it is built.
        m_catchUp = elapsed;
        CatchUp();
    } else {
        m_model = model;
        Play(UI_CH_MODEL_IDLE, PLAY_FIRST);
    }
    for (const Part& part : m_parts)
        CompositeSetComponent(m_composite, part.compositeId, part.colour, part.flags);
    Place();
}

void UiChModel::CatchUp() {
    if (m_catchUp > 0 && ModelIsBuilt(m_model)) {
        ModelAnimate(m_model, m_catchUp, nullptr, 0);
        m_catchUp = 0;
    }
}

void UiChModel::Update(float seconds, std::vector<HGrModel>* out) {
    m_render.Trim(0);
    if (!m_model)
        return;
    m_elapsed += seconds;
    if (m_flags & FLAG_RANDOM_PHASE) {
        m_flags &= ~FLAG_RANDOM_PHASE;
        seconds = (float)(RandomU32() % PHASE_STEPS) * PHASE_STEP * m_duration;
        m_elapsed = seconds;
        m_catchUp = 0;
    }
    CatchUp();
    ModelAnimate(m_model, seconds, &m_render, 0);
    if (out)
        out->insert(out->end(), m_render.Ptr(), m_render.Term());
}

float UiChModel::GetScale() const {
    return m_model ? ModelGetScale(m_model) : 1.0f;
}

static uint32_t WithBodyScale(uint32_t appearance, int32_t scale) {
    uint32_t mask = CharDataAppearanceMake(APPEARANCE_BODY_SCALE, -1);
    return (appearance & ~mask) | CharDataAppearanceMake(APPEARANCE_BODY_SCALE, scale);
}

bool UiChModel::Measure(float heights[3]) {
    heights[0] = heights[1] = heights[2] = 0;
    if (!m_composite || !m_model || !ModelIsBuilt(m_model) || !m_render.Count())
        return false;
    float smallest = 1, largest = 1;
    CompositeSetAppearance(m_composite, WithBodyScale(m_appearance, BODY_SCALE_SMALLEST), &smallest);
    CompositeSetAppearance(m_composite, WithBodyScale(m_appearance, BODY_SCALE_LARGEST), &largest);
    CompositeSetAppearance(m_composite, m_appearance, nullptr);
    unsigned count = 0;
    const GrVec4* spheres = nullptr;
    IGrModelGetBounds(IGrModelGet(m_render[0]), &count, &spheres);
    if (!count)
        return false;
    GrBound bound;
    GrBoundFromSpheres(&bound, count, spheres);
    float height = 2 * bound.m_boxExtent.z;
    float scale = GetScale();
    float perScale = scale > 0 ? height / scale : 0;
    heights[0] = height;
    heights[1] = smallest * perScale;
    heights[2] = largest * perScale;
    return heights[1] != 0 || heights[2] != 0;
}

void UiChModel::SetComponent(uint32_t compositeId, uint32_t colour, uint32_t flags) {
    // The ids come with the server's summaries: 0 names nothing.
    if (!compositeId) {
        LogWrite(LOG_TYPE_ERROR, "UiChModel: a component of composite 0: dropped");
        return;
    }
    m_parts.push_back({compositeId, colour, flags});
    m_placeholderChapter = 0;
    if (m_composite)
        CompositeSetComponent(m_composite, compositeId, colour, flags);
}

void UiChModel::ClearComponents() {
    m_parts.clear();
    m_professionPart = 0;
    if (m_composite)
        CompositeResetItems(m_composite);
}

void UiChModel::DressDefault(uint32_t chapter, uint32_t dye) {
    ClearComponents();
    unsigned dyes = 0;
    bool found = false;
    for (; ConstItemColorGetDyeIndex(dyes); ++dyes)
        found |= ConstItemColorGetDyeIndex(dyes) == dye;
    if (!found && dyes)
        dye = ConstItemColorGetDyeIndex(RandomU32() % dyes);
    // The chapter and profession come with the creation screen's choice: out of the table's
    // range there are no starter clothes.
    uint32_t profession = CharDataAppearanceGet(CHAR_APPEARANCE_PRIMARY, m_appearance);
    if (chapter < STARTER_CHAPTER_FIRST || chapter > STARTER_CHAPTER_LAST || profession >= STARTER_PROFESSIONS)
        return;
    for (unsigned type = 0; type < STARTER_TYPES; ++type) {
        uint32_t itemType = 0;
        if (uint32_t item = ConstItemGetStarter(chapter, profession, type, &itemType))
            SetComponent(item, dye, itemType);
    }
}

void UiChModel::FindPoints(uint32_t key, TArray<Vec3>* points, TArray<Vec3>* directions) const {
    if (m_model && ModelIsBuilt(m_model))
        ModelFindActionPoints(m_model, key, points, directions);
}

void UiChModel::SetPlaceholder(uint32_t chapter, uint32_t look) {
    m_placeholderChapter = chapter;
    m_placeholderLook = look;
}

void UiChModel::LinkItem(uint32_t fileId) {
    ASSERT_MSG(!m_linked, "!m_linked");
    if (!m_model)
        return;  // nothing to link to yet
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HModel linked = ModelCreate(path, Vec3{0, 0, 0}, 0, nullptr);
    if (!linked || !ModelIsBuilt(linked)) {
        HandleCloseOptional(linked);
        return;
    }
    m_linkKey = ModelGetAttachKey(linked);
    ModelLink(m_model, m_linkKey, linked, 0);
    m_linked = linked;
}

void UiChModel::ClearHighlight() {
    if (m_model)
        ModelRemoveEffect(m_model, HIGHLIGHT_EFFECT);
}

void UiChModel::Equip(uint32_t itemId, uint32_t slot) {
    ASSERT(slot < UI_CH_MODEL_EQUIP_SLOTS);
    m_items[slot] = itemId;
    if (m_composite && m_model)
        UiCharModelEquipSlot(m_composite, m_model, m_items, nullptr, slot, 0);
}

#include "Client/Composite/CpsPlayer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Const/Programmer/ConstCharAppearance.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Const/Tool/ConstColorHair.h"
#include "Client/Const/Tool/ConstColorSkin.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <string.h>

constexpr unsigned PLAYER_RACES = 3;
constexpr unsigned PLAYER_SEXES = 2;
constexpr uint32_t PLAYER_MODEL_FLAGS = 0x100;
constexpr uint32_t PLAYER_MODEL_FLAG_EXTRA = 0x10;
constexpr uint32_t DYE_FORM_NONE = 43;  // a summary's dye value for a dye byte of 0

// Appearance fields.
enum : unsigned {
    FIELD_FACE = 0,
    FIELD_HAIR_COLOR = 1,
    FIELD_HAIR = 2,
    FIELD_PROFESSION = 3,
    FIELD_RACE = 4,
    FIELD_HEIGHT = 5,
    FIELD_SEX = 6,
    FIELD_SKIN_COLOR = 7,
    FIELDS = 8,
};

// Composite types of the base parts.
enum : unsigned {
    TYPE_SKELETON = 1,
    TYPE_SKELETON_2 = 2,
    TYPE_EMBLEM = 9,
    TYPE_FACE_1 = 10,
    TYPE_FACE_0 = 11,
    TYPE_HAIR_1 = 12,
    TYPE_HAIR_0 = 13,
};
// The base body parts: components 3 to 6 and their types.
static const unsigned s_bodyComponent[4] = {3, 4, 5, 6};
static const unsigned s_bodyType[4] = {3, 5, 6, 4};

// Special composite ids: the costume body that hides the head and the hats that hide the face.
constexpr uint32_t HIDE_HEAD_BODY = 2801;
static const uint32_t s_hideFaceHats[] = {2784, 2795, 2804, 3548, 3668};
constexpr unsigned HIDE_HEAD_BODY_SET = 15;
static const unsigned s_hideFaceHatSets[] = {10, 12, 13, 16, 17};
constexpr uint32_t HEAD_COMPONENTS = 0x7;  // face, component 1, hair
constexpr uint32_t FACE_COMPONENT = 0x1;

static unsigned Field(uint32_t appearance, unsigned field) {
    return CharDataAppearanceGet(field, appearance);
}

static int Height(uint32_t appearance) {
    int height = (int)(Field(appearance, FIELD_HEIGHT) & 0xF);
    return height >= 8 ? height - 16 : height;
}

float CompositePlayerGetScale(unsigned profession, unsigned sex, int height) {
    static const float s_scaleBase[COMPOSITE_PROFESSIONS] = {1.0f, 1.05f, 1.0f, 0.95f, 1.03f, 1.05f,
                                                            1.05f, 1.0f,  1.03f, 1.0f, 1.0f};
    ASSERT(profession < COMPOSITE_PROFESSIONS);
    float lo = s_scaleBase[profession] - 0.08f, hi = s_scaleBase[profession] + 0.08f;
    if (sex == 1) {
        lo -= 0.06f;
        hi -= 0.06f;
    }
    return lo + (hi - lo) / 15 * (float)(height + 8);
}

static const CompositeRecord* Record(uint32_t id) {
    unsigned records = 0;
    CompositeDataGetRecords(&records);
    return id && id < records ? CompositeDataGetRecord(id) : nullptr;
}

static uint32_t FirstId(unsigned type, unsigned race, unsigned profession) {
    unsigned count = 0;
    const uint16_t* ids = CompositeDataGetIds(type, race, profession, &count);
    return count ? ids[0] : 0;
}

// The skeleton file of the combination, 0 when the data have none.
static uint32_t FindSkeleton(uint32_t flags, unsigned race, unsigned sex, unsigned profession) {
    const CompositeRecord* record =
        Record(FirstId(flags & COMPOSITE_PLAYER_SKELETON_SET_2 ? TYPE_SKELETON_2 : TYPE_SKELETON, race, profession));
    if (!record)
        return 0;
    uint32_t fileId = record->fileIds[sex ? 5 : 0];
    return fileId & FILE_ID_RESERVED_BIT ? 0 : fileId;
}

static void LogAssets(const char* text, unsigned race, unsigned sex, unsigned profession) {
    LogWrite(LOG_TYPE_PERF, "Composite: %s [race %u, sex %u, profession %u]", text, race, sex, profession);
}

// Whether the data hold every part a character of the combination is built from; the first
// missing one is logged when asked.
static bool CheckAssets(uint32_t flags, unsigned race, unsigned sex, unsigned profession, bool log) {
    ASSERT(race < PLAYER_RACES && sex < PLAYER_SEXES && profession < COMPOSITE_PROFESSIONS);
    const char* missing = nullptr;
    unsigned count = 0;
    if (!FindSkeleton(flags, race, sex, profession))
        missing = "Missing skeleton";
    else if (!CompositeDataGetIds(sex ? TYPE_FACE_1 : TYPE_FACE_0, race, profession, &count))
        missing = "Missing face";
    else if (!CompositeDataGetIds(sex ? TYPE_HAIR_1 : TYPE_HAIR_0, race, profession, &count))
        missing = "Missing hair";
    else if (ConstColorSkinGet(race, sex, profession, &count), !count)
        missing = "Missing skin color";
    else if (ConstColorHairGet(race, sex, profession, &count), !count)
        missing = "Missing hair color";
    for (unsigned i = 0; i < 4 && !missing; ++i) {
        uint32_t id = FirstId(s_bodyType[i], race, profession);
        const CompositeRecord* record = Record(id);
        if (!id)
            missing = "Missing base composite";
        else if (!record || !record->fileIds[sex ? 5 : 0])
            missing = "Missing base geometry";
    }
    if (missing && log)
        LogAssets(missing, race, sex, profession);
    return !missing;
}

// The next combination of the search: race fastest, then sex, then profession.
static void Next(unsigned* race, unsigned* sex, unsigned* profession, unsigned startRace, unsigned startSex) {
    *race = (*race + 1) % PLAYER_RACES;
    if (*race == startRace) {
        *sex ^= 1;
        if (*sex == startSex)
            *profession = (*profession + 1) % COMPOSITE_PROFESSIONS;
    }
}

// The appearance field, logged and taken as 0 when beyond what the lists are indexed by.
static unsigned CheckedField(uint32_t appearance, unsigned field, unsigned limit, const char* name) {
    unsigned value = Field(appearance, field);
    if (value < limit)
        return value;
    LogWrite(LOG_TYPE_ERROR, "Composite: appearance %#x has %s %u: taken as 0", appearance, name, value);
    return 0;
}

CICompositePlayer::CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance)
    : m_appearance(appearance), m_flags(flags), m_resolution(resolution < COMPOSITE_RESOLUTIONS ? resolution : 0) {
    for (uint8_t& index : m_componentClassIndex)
        index = COMPOSITE_CLASS_INDEX_NONE;
    m_profession = CheckedField(appearance, FIELD_PROFESSION, COMPOSITE_PROFESSIONS, "profession");
    m_race = CheckedField(appearance, FIELD_RACE, PLAYER_RACES, "race");
    m_sex = CheckedField(appearance, FIELD_SEX, PLAYER_SEXES, "sex");
}

CICompositePlayer::~CICompositePlayer() {
    for (unsigned c = 0; c < COMPOSITE_PLAYER_COMPONENTS; ++c) {
        m_componentBase[c].Clear();
        m_componentItem[c].Clear();
    }
}

bool CICompositePlayer::IsLinkModelReady(HModel linkModel) {
    return !(m_flags & COMPOSITE_PLAYER_LINK_WHEN_BUILT) || ModelIsBuilt(linkModel);
}

void CICompositePlayer::CreateModel(uint32_t skeletonFile, const Vec3& position) {
    const uint32_t modelFlags = PLAYER_MODEL_FLAGS | (m_flags & COMPOSITE_PLAYER_MODEL_FLAG ? PLAYER_MODEL_FLAG_EXTRA : 0);
    HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {};
    blits[COMPOSITE_BLIT_ARMOUR] = CompositeTexCreateBlank(COMPOSITE_BLIT_ARMOUR, m_resolution, 0);
    blits[COMPOSITE_BLIT_TABARD] = CompositeTexCreateBlank(COMPOSITE_BLIT_TABARD, m_resolution, 0);
    blits[COMPOSITE_BLIT_SKIN] = CompositeTexCreateBlank(COMPOSITE_BLIT_SKIN, m_resolution, 0);
    if (skeletonFile) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, skeletonFile);
        m_model = ModelCreateSkeletonOnly(path, position, modelFlags, blits);
    } else {
        m_model = ModelCreate(u"", position, modelFlags, blits);
    }
    ASSERT(m_model);
    for (HGrTexture texture : blits)
        HandleCloseOptional(texture);
}

// The (race, index) a stored appearance index names; without a profession the own race.
static void Split(unsigned field, uint32_t value, unsigned profession, unsigned sex, unsigned ownRace,
                  unsigned* race, unsigned* index) {
    if (!profession) {
        *race = ownRace;
        *index = value;
        return;
    }
    if (field == FIELD_HAIR_COLOR)
        ConstCharHairColorSplit(value, profession, index, race);
    else if (field == FIELD_SKIN_COLOR)
        ConstCharSkinColorSplit(value, profession, index, race);
    else
        ConstCharAppearance2Split(value, profession, sex, index, race);
    if (*race >= PLAYER_RACES)
        *race = ownRace;
}

bool CICompositePlayer::ColourEntry(bool hair, uint32_t appearance, ConstColorRecord* entry) const {
    const unsigned field = hair ? FIELD_HAIR_COLOR : FIELD_SKIN_COLOR;
    unsigned race = 0, index = 0, count = 0;
    Split(field, Field(appearance, field), m_profession, m_sex, m_race, &race, &index);
    const ConstColorRecord* list = hair ? ConstColorHairGet(race, m_sex, m_profession, &count)
                                        : ConstColorSkinGet(race, m_sex, m_profession, &count);
    if (!count) {
        list = hair ? ConstColorHairGet(m_race, m_sex, m_profession, &count)
                    : ConstColorSkinGet(m_race, m_sex, m_profession, &count);
        if (!count)
            return false;
    }
    *entry = list[index % count];
    return true;
}

// Loads the component; a texture still loading marks it pending.
static void Load(CompositeComponent& component, uint32_t id, unsigned sex, unsigned resolution, uint32_t* pending,
                 unsigned index) {
    if (!id) {
        component.Clear();
        return;
    }
    bool loading = false;
    component.Set(id, sex, resolution, &loading);
    if (loading)
        *pending |= 1u << index;
}

void CICompositePlayer::LoadFace(uint32_t appearance) {
    unsigned v = Field(appearance, FIELD_FACE);
    unsigned race = m_race;
    if (m_profession) {
        unsigned counts[PLAYER_RACES];
        for (unsigned r = 0; r < PLAYER_RACES; ++r)
            counts[r] = ConstCharGetAppearance(FIELD_FACE, r, m_profession, m_sex);
        if (v < counts[0]) {
            race = 0;
        } else if (v < counts[0] + counts[1]) {
            race = 1;
            v -= counts[0];
        } else if (v < counts[0] + counts[1] + counts[2]) {
            race = 2;
            v -= counts[0] + counts[1];
        }
    }
    unsigned count = 0;
    const uint16_t* ids = CompositeDataGetIds(m_sex ? TYPE_FACE_1 : TYPE_FACE_0, race, m_profession, &count);
    // The data file is downloaded: a race without faces leaves the face out.
    Load(m_componentBase[0], count ? ids[v % count] : 0, m_sex, m_resolution, &m_pending, 0);
}

void CICompositePlayer::LoadHair(uint32_t appearance) {
    unsigned race = 0, index = 0, count = 0;
    Split(FIELD_HAIR, Field(appearance, FIELD_HAIR), m_profession, m_sex, m_race, &race, &index);
    const uint16_t* ids = CompositeDataGetIds(m_sex ? TYPE_HAIR_1 : TYPE_HAIR_0, race, m_profession, &count);
    Load(m_componentBase[2], count ? ids[index % count] : 0, m_sex, m_resolution, &m_pending, 2);
}

void CICompositePlayer::BuildBase() {
    if (m_noParts)
        return;
    ConstColorRecord hair = {}, skin = {};
    const bool hasHair = ColourEntry(true, m_appearance, &hair);
    const bool hasSkin = ColourEntry(false, m_appearance, &skin);
    LoadFace(m_appearance);
    LoadHair(m_appearance);
    for (unsigned i = 0; i < 4; ++i)
        Load(m_componentBase[s_bodyComponent[i]], FirstId(s_bodyType[i], m_race, m_profession), m_sex, m_resolution,
             &m_pending, s_bodyComponent[i]);
    if (hasHair) {
        m_componentBase[0].SetColor0(hair);
        m_componentBase[2].SetColor0(hair);
    }
    if (hasSkin) {
        m_componentBase[0].SetColor1(skin);
        for (unsigned c : s_bodyComponent)
            m_componentBase[c].SetColor1(skin);
    }
}

int CICompositePlayer::SetAppearance(uint32_t appearance, float* scale) {
    ASSERT(m_model);
    if (scale)
        *scale = ModelGetScale(m_model);
    unsigned changed = 0;
    for (unsigned field = 0; field < FIELDS; ++field) {
        if (Field(appearance, field) != Field(m_appearance, field))
            changed |= 1u << field;
    }
    if (!changed)
        return 1;
    if (changed & ((1u << FIELD_PROFESSION) | (1u << FIELD_RACE) | (1u << FIELD_SEX)))
        return 0;
    const float given = CompositePlayerGetScale(m_profession, m_sex, Height(appearance));
    if (changed & (1u << FIELD_HEIGHT))
        ModelSetScale(m_model, given);
    if (scale)
        *scale = given;
    if (!m_noParts) {
        ConstColorRecord hair = {}, skin = {};
        const bool hasHair = ColourEntry(true, appearance, &hair);
        const bool hasSkin = ColourEntry(false, appearance, &skin);
        if ((changed & (1u << FIELD_SKIN_COLOR)) && hasSkin) {
            for (unsigned c : {0u, 3u, 4u, 5u, 6u})
                m_componentBase[c].SetColor1(skin);
            m_textureDirty = 0xffff;
        }
        if (changed & ((1u << FIELD_FACE) | (1u << FIELD_HAIR_COLOR) | (1u << FIELD_SKIN_COLOR))) {
            LoadFace(appearance);
            if (hasHair)
                m_componentBase[0].SetColor0(hair);
            if (hasSkin)
                m_componentBase[0].SetColor1(skin);
            if (changed & (1u << FIELD_FACE))
                m_geometryDirty |= 0x1;
            m_textureDirty |= 0x1;
        }
        if (changed & ((1u << FIELD_HAIR_COLOR) | (1u << FIELD_HAIR))) {
            LoadHair(appearance);
            if (hasHair)
                m_componentBase[2].SetColor0(hair);
            m_textureDirty |= 0x4;
            if (changed & (1u << FIELD_HAIR))
                m_geometryDirty |= 0x4;
        }
    }
    m_appearance = appearance;
    if (m_textureDirty)
        MarkDirty();
    return 1;
}

void CICompositePlayer::SetPartMasks(uint16_t baseVisible, uint16_t itemVisible) {
    const uint16_t changed = (uint16_t)((m_baseVisible ^ baseVisible) | (m_itemVisible ^ itemVisible));
    m_baseVisible = baseVisible;
    m_itemVisible = itemVisible;
    if (!changed)
        return;
    m_geometryDirty |= changed;
    m_textureDirty |= changed;
    MarkDirty();
}

void CICompositePlayer::ShowHide(uint32_t show, uint32_t hide) {
    const uint16_t base = (uint16_t)((m_baseVisible | show) & ~hide);
    const uint16_t item = (uint16_t)((m_itemVisible | show) & ~hide);
    SetPartMasks(base, item);
}

static bool IsHideFaceHat(uint32_t fileId) {
    for (uint32_t id : s_hideFaceHats) {
        if (id == fileId)
            return true;
    }
    return false;
}

// Slot 7's body decides the head, then slot 8's hat the face.
void CICompositePlayer::ApplyCostumeMasks() {
    if (m_slotItemData[COMPOSITE_SLOT_COSTUME_BODY].fileId == HIDE_HEAD_BODY) {
        ShowHide(0, HEAD_COMPONENTS);
        return;
    }
    ShowHide(HEAD_COMPONENTS, 0);
    if (IsHideFaceHat(m_slotItemData[COMPOSITE_SLOT_COSTUME_HEAD].fileId))
        ShowHide(0, FACE_COMPONENT);
}

// A composite item the data know: a part. One they do not know (costume tables name parts a
// downloaded data file may lack) stays with the base's slot bookkeeping and shows nothing.
static bool IsCompositeItem(const CompositeSlotData& data) {
    return data.fileId && (data.flags & COMPOSITE_ITEM_FLAG_COMPOSITE) && Record(data.fileId);
}

static unsigned ComponentOf(uint32_t compositeId) {
    const unsigned type = CompositeGetType(compositeId);
    return type < COMPOSITE_TYPES ? CompositeTexGetComponent(type) : COMPOSITE_PLAYER_COMPONENT_NONE;
}

uint32_t CICompositePlayer::GetItemClassFlags(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    const CompositeSlotData& data = m_slotItemData[slot];
    if (!data.fileId)
        return 0;
    if (!IsCompositeItem(data))
        return CompositeBase::GetItemClassFlags(slot);
    const unsigned component = ComponentOf(data.fileId);
    if (component >= COMPOSITE_PLAYER_COMPONENTS) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::GetItemClassFlags(): Undefined component for composite item %u.",
                 data.fileId);
        return 0;
    }
    const uint8_t index = m_componentClassIndex[component];
    return index == COMPOSITE_CLASS_INDEX_NONE ? 0 : m_geometryClassFlags[index];
}

void CICompositePlayer::SetCompositeItem(uint32_t compositeId, uint32_t colour, uint32_t itemFlags, uint32_t dye) {
    const CompositeRecord* record = Record(compositeId);
    ASSERT(record);
    if (CompositeRecordGetProfession(*record) != m_profession) {
        LogWrite(LOG_TYPE_ERROR, "Composite item %u is not compatible with character profession %u", compositeId,
                 m_profession);
        return;
    }
    if (record->header & COMPOSITE_FLAG_DEV) {
        LogWrite(LOG_TYPE_ERROR,
                 "Composite::ValidateComposite(): Composite item %u marked with DEV flag used in LIVE build",
                 compositeId);
        return;
    }
    const unsigned component = ComponentOf(compositeId);
    if (component >= COMPOSITE_PLAYER_COMPONENTS) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::SetItem(): Undefined component for composite item %u.",
                 compositeId);
        return;
    }
    CompositeComponent& part = m_componentItem[component];
    if (part.m_id != compositeId) {
        Load(part, compositeId, m_sex, m_resolution, &m_pending, component);
        m_geometryDirty |= (uint16_t)(1u << component);
    }
    ColorAdjust adjust;
    if (!ConstItemColorIsDefault(colour, itemFlags) && ConstItemColorUnpack(colour, itemFlags, dye, &adjust))
        part.SetColor(adjust);
    else
        part.m_hasColor[0] = part.m_hasColor[1] = false;
    const unsigned bodySet = m_profession ? ConstCostumeFindBodySet(compositeId, m_profession) : 0;
    const unsigned hatSet = m_profession ? ConstCostumeFindHatSet(compositeId, m_profession) : 0;
    if (bodySet == HIDE_HEAD_BODY_SET)
        ShowHide(0, HEAD_COMPONENTS);
    for (unsigned set : s_hideFaceHatSets) {
        if (hatSet && hatSet == set)
            ShowHide(0, FACE_COMPONENT);
    }
    m_textureDirty |= (uint16_t)(1u << component);
    MarkDirty();
}

void CICompositePlayer::ApplySlot(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    if (slot == COMPOSITE_SLOT_COSTUME_HEAD) {
        m_componentItem[1].Clear();
        m_componentItem[2].Clear();
        m_geometryDirty |= 0x6;
        m_textureDirty |= 0x6;
        MarkDirty();
    }
    if (slot == COMPOSITE_SLOT_COSTUME_BODY || slot == COMPOSITE_SLOT_COSTUME_HEAD) {
        ApplyCostumeMasks();
        return;
    }
    const CompositeSlotData& data = m_slotItemData[slot];
    if (IsCompositeItem(data)) {
        SetCompositeItem(data.fileId, data.colour, data.flags, data.dye);
        return;
    }
    if (data.flags & COMPOSITE_ITEM_FLAG_COMPOSITE)
        LogWrite(LOG_TYPE_PERF, "Composite item %u is not in the composite data: left out", data.fileId);
    CompositeBase::ApplySlot(slot);
}

void CICompositePlayer::RefreshSlot(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    const CompositeSlotData& data = m_slotItemData[slot];
    if (IsCompositeItem(data) && slot != COMPOSITE_SLOT_COSTUME_BODY && slot != COMPOSITE_SLOT_COSTUME_HEAD)
        SetCompositeItem(data.fileId, data.colour, data.flags, data.dye);
    else
        CompositeBase::RefreshSlot(slot);
}

void CICompositePlayer::RemoveItem(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    const CompositeSlotData& data = m_slotItemData[slot];
    if (slot == COMPOSITE_SLOT_COSTUME_BODY) {
        if (data.fileId == HIDE_HEAD_BODY)
            ShowHide(HEAD_COMPONENTS, 0);
        if (IsHideFaceHat(m_slotItemData[COMPOSITE_SLOT_COSTUME_HEAD].fileId))
            ShowHide(0, FACE_COMPONENT);
        return;
    }
    if (slot == COMPOSITE_SLOT_COSTUME_HEAD) {
        if (IsHideFaceHat(data.fileId))
            ShowHide(FACE_COMPONENT, 0);
        if (m_slotItemData[COMPOSITE_SLOT_COSTUME_BODY].fileId == HIDE_HEAD_BODY)
            ShowHide(0, HEAD_COMPONENTS);
        return;
    }
    if (!IsCompositeItem(data))
        return CompositeBase::RemoveItem(slot);
    const unsigned component = ComponentOf(data.fileId);
    // The item was refused when it came (the same test): nothing of it shows.
    if (component >= COMPOSITE_PLAYER_COMPONENTS) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::RemoveItem(): Undefined component for composite item %u.",
                 data.fileId);
        return;
    }
    uint32_t mask = 1u << component;
    if (component == 1 || component == 2)
        mask = 0x6;
    for (unsigned c = 0; c < COMPOSITE_PLAYER_COMPONENTS; ++c) {
        if (mask & (1u << c))
            m_componentItem[c].Clear();
    }
    m_geometryDirty |= (uint16_t)mask;
    m_textureDirty |= (uint16_t)mask;
    MarkDirty();
}

bool CICompositePlayer::Update() {
    if (m_textureDirty & 0x7)
        m_textureDirty |= 0x7;
    CompositeBase::Update();
    for (unsigned c = 0; c < COMPOSITE_PLAYER_COMPONENTS && m_pending; ++c) {
        const uint32_t bit = 1u << c;
        if (!(m_pending & bit))
            continue;
        bool base = false, item = false;
        m_componentBase[c].PollPending(&base);
        m_componentItem[c].PollPending(&item);
        if (!base && !item) {
            m_pending &= ~bit;
            m_geometryDirty |= (uint16_t)bit;
            m_textureDirty |= (uint16_t)bit;
        }
    }
    if (!m_geometryDirty && !m_textureDirty)
        return !m_pending;
    uint32_t list[COMPOSITE_GEOMETRY_MAX];
    unsigned count = 0;
    for (uint8_t& index : m_componentClassIndex)
        index = COMPOSITE_CLASS_INDEX_NONE;
    for (unsigned c = 0; c < COMPOSITE_PLAYER_COMPONENTS; ++c) {
        const uint32_t bit = 1u << c;
        CompositeComponent& base = m_componentBase[c];
        CompositeComponent& item = m_componentItem[c];
        const bool baseUsed = (m_baseVisible & bit) && base.IsSet();
        const bool itemUsed = (m_itemVisible & bit) && item.IsSet();
        bool overlay = false;
        const uint32_t itemGeometry = itemUsed ? item.GetGeometry(&overlay) : 0;
        if (baseUsed) {
            const uint32_t geometry = base.GetGeometry(nullptr);
            if (geometry && !(itemGeometry && !overlay))
                list[count++] = geometry;
            if (m_textureDirty & bit)
                base.Blit(m_model, m_profession, m_sex, c, m_resolution);
        }
        if (itemGeometry) {
            m_componentClassIndex[c] = (uint8_t)count;
            list[count++] = itemGeometry;
        }
        if (itemUsed && (m_textureDirty & bit))
            item.Blit(m_model, m_profession, m_sex, c, m_resolution);
    }
    if (count && m_geometryDirty) {
        ModelSetGeometryFileIds(m_model, count, list, m_geometryClassFlags);
        memcpy(m_geometry, list, count * sizeof(list[0]));
        m_geometryCount = count;
    }
    m_geometryDirty = m_textureDirty = 0;
    return !m_pending;
}

void CICompositePlayer::GetSummary(CompositeSummary* out) const {
    *out = {};
    out->words[COMPOSITE_SUMMARY_APPEARANCE] = m_appearance;
    unsigned count = 0;
    for (unsigned slot : {4u, 2u, 6u, 3u, 5u}) {
        const CompositeSlotData& data = m_slotItemData[slot];
        // Listed by the item's flag: the server reads the ids, whether or not these data know them.
        if (!data.fileId || !(data.flags & COMPOSITE_ITEM_FLAG_COMPOSITE))
            continue;
        out->words[COMPOSITE_SUMMARY_IDS + count] = data.fileId;
        out->words[COMPOSITE_SUMMARY_COLOURS + count] = data.colour;
        out->words[COMPOSITE_SUMMARY_DYES + count] =
            data.flags & COMPOSITE_ITEM_FLAG_DYE_FORM ? (data.dye ? data.dye : DYE_FORM_NONE) : 0;
        ++count;
    }
    out->words[COMPOSITE_SUMMARY_COUNT] = count;
}

void CICompositePlayer::SetEmblem(const CompositeTabard* tabard, uint32_t teamColor) {
    unsigned count = 0;
    const uint16_t* ids = CompositeDataGetIds(TYPE_EMBLEM, m_race, m_profession, &count);
    if (!count) {
        LogWrite(LOG_TYPE_ERROR, "Composite: no emblems found for profession %u", m_profession);
        return;
    }
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(m_model, COMPOSITE_BLIT_TABARD, &blit, nullptr);
    if (!blit) {
        LogWrite(LOG_TYPE_ERROR, "Composite: emblem texture not found in model for profession %u", m_profession);
        return;
    }
    CompositeTexMakeTabard(blit, m_resolution, teamColor, tabard);
    HandleClose(blit);
    if (teamColor && teamColor <= COLOR_NUMBERED_LAST) {
        uint32_t argb = 0;
        ConstColorGetArgb(&argb, teamColor);
        const float rgba[4] = {(float)((argb >> 16) & 0xFF) / 255, (float)((argb >> 8) & 0xFF) / 255,
                               (float)(argb & 0xFF) / 255, 0};
        uint32_t words[4];
        memcpy(words, rgba, sizeof(words));
        ModelSetMaterialParam(m_model, 3, words);
    }
    CompositeComponent& emblem = m_componentBase[COMPOSITE_COMPONENT_EMBLEM];
    const bool same = emblem.m_id == ids[0];
    Load(emblem, ids[0], m_sex, m_resolution, &m_pending, COMPOSITE_COMPONENT_EMBLEM);
    m_textureDirty |= 1u << COMPOSITE_COMPONENT_EMBLEM;
    if (!same)
        m_geometryDirty |= 1u << COMPOSITE_COMPONENT_EMBLEM;
    MarkDirty();
}

void CICompositePlayer::ResetItems() {
    for (CompositeComponent& item : m_componentItem)
        item.Clear();
    m_geometryDirty = m_textureDirty = 0xffff;
    MarkDirty();
}

void CICompositePlayer::ClearEmblem() {
    m_componentBase[COMPOSITE_COMPONENT_EMBLEM].Clear();
    m_geometryDirty |= 1u << COMPOSITE_COMPONENT_EMBLEM;
    m_textureDirty |= 1u << COMPOSITE_COMPONENT_EMBLEM;
    MarkDirty();
}

HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3& position,
                                       HModel* model, float* scale) {
    CICompositePlayer* composite = new CICompositePlayer(flags, resolution, appearance);
    const unsigned startRace = composite->m_race, startSex = composite->m_sex,
                   startProfession = composite->m_profession;
    const unsigned combinations = PLAYER_RACES * PLAYER_SEXES * COMPOSITE_PROFESSIONS;
    // The first combination with every part, race fastest, then sex, then profession.
    unsigned race = startRace, sex = startSex, profession = startProfession;
    bool found = false;
    for (unsigned tries = 0; tries < combinations && !found; ++tries) {
        found = CheckAssets(flags, race, sex, profession, tries == 0);
        if (!found)
            Next(&race, &sex, &profession, startRace, startSex);
    }
    if (!found) {
        // The data file is downloaded and may lack parts: the first combination with a
        // skeleton is shown without parts rather than stopping the program.
        LogWrite(LOG_TYPE_PERF, "Composite: %s [race %u, sex %u, profession %u]",
                 "Failed to find any composite assets", startRace, startSex, startProfession);
        composite->m_noParts = true;
        race = startRace, sex = startSex, profession = startProfession;
        for (unsigned tries = 0; tries < combinations && !found; ++tries) {
            found = FindSkeleton(flags, race, sex, profession) != 0;
            if (!found)
                Next(&race, &sex, &profession, startRace, startSex);
        }
        if (!found)
            race = startRace, sex = startSex, profession = startProfession;
    }
    if (found && (race != startRace || sex != startSex || profession != startProfession))
        LogAssets("Substituting", race, sex, profession);
    composite->m_race = race;
    composite->m_sex = sex;
    composite->m_profession = profession;
    composite->CreateModel(found ? FindSkeleton(flags, race, sex, profession) : 0, position);
    const float given = CompositePlayerGetScale(profession, sex, Height(appearance));
    ModelSetScale(composite->m_model, given);
    composite->BuildBase();
    if (model)
        *model = HandleDuplicate(composite->m_model);
    if (scale)
        *scale = given;
    composite->MarkDirty();
    return ICompositeCreateHandle(composite, "HCompositePlayer");
}

CICompositePlayer* ICompositeGetPlayer(HandleRec* handle) {
    return dynamic_cast<CICompositePlayer*>(ICompositeGet(handle));
}

uint32_t ICompositePlayerGetGeometry(uint32_t compositeId, const CICompositePlayer* composite) {
    const CompositeRecord* record = Record(compositeId);
    // Item ids come from the server: one the data do not know is no item either.
    if (!record || CompositeRecordGetType(*record) < COMPOSITE_TYPE_ITEM_FIRST) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.",
                 compositeId);
        return 0;
    }
    uint32_t fileId = record->fileIds[10];
    if (!fileId)
        fileId = record->fileIds[composite && composite->m_sex ? 5 : 0];
    if (!fileId)
        LogWrite(LOG_TYPE_ERROR,
                 "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.",
                 compositeId);
    return fileId;
}

static HModel EmptyItemModel(const Vec3& position) {
    return ModelCreate(u"", position, 0, nullptr);
}

HModel CompositeCreateItemModel(uint32_t itemId, const Vec3& position) {
    ASSERT(itemId);
    // Items come from the server: one the item client does not know, or not a composite
    // item, shows nothing.
    if (!ItemCliValidate(itemId) || !(ItemCliGetData(itemId).flags & COMPOSITE_ITEM_FLAG_COMPOSITE)) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::CreateItemModel(): item %u is not a composite item.", itemId);
        return EmptyItemModel(position);
    }
    const ItemCliData& item = ItemCliGetData(itemId);
    const uint32_t compositeId = item.fileId;
    const CompositeRecord* record = Record(compositeId);
    if (!record || CompositeRecordGetType(*record) < COMPOSITE_TYPE_ITEM_FIRST) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::CreateItemModel(): Composite id %u is not an item.", compositeId);
        return EmptyItemModel(position);
    }
    char16_t path[FILE_ID_MAX_PATH];
    if (const uint32_t neutral = record->fileIds[10]) {
        MakeArchiveFilePath(path, neutral);
        return ModelCreate(path, position, 0, nullptr);
    }
    const CICompositePlayer* controlled = ICompositeGetPlayer(nullptr);
    unsigned sex = controlled ? controlled->m_sex : 0;
    uint32_t geometry = record->fileIds[sex ? 5 : 0];
    if (!geometry) {
        sex ^= 1;
        geometry = record->fileIds[sex ? 5 : 0];
    }
    if (!geometry) {
        LogWrite(LOG_TYPE_ERROR, "CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.",
                 compositeId);
        return EmptyItemModel(position);
    }
    const unsigned profession = CompositeRecordGetProfession(*record);
    uint32_t skeleton = 0;
    if (profession < COMPOSITE_PROFESSIONS) {
        const unsigned chapter = ConstCharGetProfessionChapter(profession);
        skeleton = FindSkeleton(0, chapter ? chapter - 1 : 0, sex, profession);
    }
    if (!skeleton) {
        LogWrite(LOG_TYPE_ERROR, "Composite: Failed to find skeleton for composite item %u", compositeId);
        return EmptyItemModel(position);
    }
    HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {};
    blits[COMPOSITE_BLIT_ARMOUR] = CompositeTexCreateBlank(COMPOSITE_BLIT_ARMOUR, 1, 0);
    MakeArchiveFilePath(path, skeleton);
    HModel model = ModelCreateSkeletonOnly(path, position, PLAYER_MODEL_FLAGS, blits);
    ASSERT(model);
    HandleCloseOptional(blits[COMPOSITE_BLIT_ARMOUR]);
    ModelSetGeometryFileIds(model, 1, &geometry, nullptr);
    const unsigned component = ComponentOf(compositeId);
    if (component < COMPOSITE_PLAYER_COMPONENTS) {
        CompositeComponent part;
        part.Set(compositeId, sex, 1, nullptr);
        ColorAdjust adjust;
        if (!ConstItemColorIsDefault(item.generalWord, item.flags) &&
            ConstItemColorUnpack(item.generalWord, item.flags, item.generalByte, &adjust))
            part.SetColor(adjust);
        part.Blit(model, profession, sex, component, 1);
    }
    return model;
}

uint32_t CompositeGetItemGeometry(uint32_t compositeId) {
    return ICompositePlayerGetGeometry(compositeId, ICompositeGetPlayer(nullptr));
}

void CompositeSetComponent(HCompositePlayer handle, uint32_t compositeId, uint32_t colour, uint32_t dye) {
    ASSERT(compositeId);
    CICompositePlayer* player = ICompositeGetPlayer(handle);
    if (!player)
        return;
    // Mannequins name their parts from the server's words.
    if (!Record(compositeId) || !CompositeTestEntry(compositeId)) {
        LogWrite(LOG_TYPE_ERROR, "CompositeSetComponent: composite %u is not an item: dropped", compositeId);
        return;
    }
    player->SetItemComponent(compositeId, colour, dye ? (uint32_t)COMPOSITE_ITEM_FLAG_DYE_FORM : 0u, dye);
}

void CompositeResetItems(HCompositePlayer handle) {
    if (CICompositePlayer* player = ICompositeGetPlayer(handle))
        player->ResetItems();
}

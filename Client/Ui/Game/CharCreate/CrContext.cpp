#include "Client/Ui/Game/CharCreate/CrContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliCreate.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiIcon.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"

static constexpr uint32_t s_slotEquipSlot[EQUIPMENT_SLOTS] = {
    4, 2, 3, 6, 5, 0, 1, CREATE_NO_EQUIP_SLOT, CREATE_NO_EQUIP_SLOT,
};

// What the music scripts compare against to pick a profession's theme.
static constexpr uint32_t s_professionMusic[CHAR_PROFESSIONS - 1] = {
    0x4d50524f, 0x4d505232, 0x4d505233, 0x4d505234, 0x4d505235,
    0x4d505236, 0x4d505237, 0x4d505238, 0x4d505239, 0x4d505241,
};

uint32_t CrProfessionMusicKey(unsigned profession) {
    ASSERT(profession && profession < CHAR_PROFESSIONS);
    return s_professionMusic[profession - 1];
}

uint32_t CrSlotEquipSlot(unsigned slot) {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    return s_slotEquipSlot[slot];
}

uint32_t CrCreationKind(uint32_t flags) {
    return ((flags & CREATE_FLAG_MODE_CHAPTER1) ? 1u : 0u) | ((flags & CREATE_FLAG_MODE_A) ? 2u : 0u) |
           ((flags & CREATE_FLAG_SELF_FOUND) ? 4u : 0u);
}

static bool Elapsed(uint32_t since, uint32_t gap) {
    return (int32_t)(TimeGetMs() - since) >= (int32_t)gap;
}

static void Broadcast(uint32_t msg, uintptr_t wparam) {
    FrameBroadcastMessage(msg, wparam, 0);
}

// The landed choice tables hold no profession 0: a word for it has no choices.
static unsigned Count(unsigned property, unsigned race, unsigned profession, unsigned sex) {
    if (!profession || profession >= CHAR_PROFESSIONS || race >= CREATE_RACES || sex >= CREATE_SEXES)
        return 0;
    return ConstCharGetAppearance(property, race, profession, sex);
}

static bool HasChoices(unsigned property) {
    return property == CHAR_APPEARANCE_FACE || property == CHAR_APPEARANCE_HAIR_COLOR ||
           property == CHAR_APPEARANCE_HAIR_STYLE || property == CHAR_APPEARANCE_SKIN_COLOR;
}

uint32_t CrPropertyValue(unsigned property, unsigned race, unsigned profession, unsigned sex, uint32_t index) {
    if (!HasChoices(property))
        return index;
    if (index >= Count(property, race, profession, sex))
        return CHAR_APPEARANCE_NONE;
    switch (property) {
    case CHAR_APPEARANCE_FACE: {
        // One index space over the faces of all races, race 0's first.
        uint32_t value = index;
        for (unsigned r = 0; r < race; ++r)
            value += Count(CHAR_APPEARANCE_FACE, r, profession, sex);
        return value;
    }
    case CHAR_APPEARANCE_HAIR_COLOR:
        return race ? ConstCharHairColorJoin(index, race, profession) : index;
    case CHAR_APPEARANCE_HAIR_STYLE:
        return race ? ConstCharAppearance2Join(index, race, profession, sex) : index;
    default:
        return race ? ConstCharSkinColorJoin(index, race, profession) : index;
    }
}

uint32_t CrPropertyIndex(unsigned property, unsigned race, unsigned profession, unsigned sex, uint32_t value) {
    if (!HasChoices(property))
        return value;
    if (property == CHAR_APPEARANCE_FACE) {
        uint32_t start = 0;
        for (unsigned r = 0; r < race; ++r)
            start += Count(CHAR_APPEARANCE_FACE, r, profession, sex);
        return value >= start ? value - start : value;
    }
    if (!race)
        return value;
    unsigned count = Count(property, race, profession, sex);
    for (unsigned i = 0; i < count; ++i) {
        if (CrPropertyValue(property, race, profession, sex, i) == value)
            return i;
    }
    return value;
}

uint32_t CrRandomAppearance(unsigned race, unsigned profession, unsigned sex) {
    unsigned faces = Count(CHAR_APPEARANCE_FACE, race, profession, sex);
    unsigned styles = Count(CHAR_APPEARANCE_HAIR_STYLE, race, profession, sex);
    unsigned hairColors = Count(CHAR_APPEARANCE_HAIR_COLOR, race, profession, sex);
    unsigned skinColors = Count(CHAR_APPEARANCE_SKIN_COLOR, race, profession, sex);
    if (!faces || !styles || !hairColors || !skinColors)
        return 0;
    // Drawn in this order so a seed gives the same character everywhere.
    uint32_t face = CrPropertyValue(CHAR_APPEARANCE_FACE, race, profession, sex, RandomU32() % faces);
    uint32_t style = CrPropertyValue(CHAR_APPEARANCE_HAIR_STYLE, race, profession, sex, RandomU32() % styles);
    uint32_t hair = CrPropertyValue(CHAR_APPEARANCE_HAIR_COLOR, race, profession, sex, RandomU32() % hairColors);
    uint32_t skin = CrPropertyValue(CHAR_APPEARANCE_SKIN_COLOR, race, profession, sex, RandomU32() % skinColors);
    int32_t scale = (int32_t)(RandomU32() & 0xF) - 8;
    if (face == CHAR_APPEARANCE_NONE || style == CHAR_APPEARANCE_NONE || hair == CHAR_APPEARANCE_NONE ||
        skin == CHAR_APPEARANCE_NONE)
        return 0;
    return CharCliAppearanceMake(CHAR_APPEARANCE_BODY_SCALE, scale) |
           CharCliAppearanceMake(CHAR_APPEARANCE_SKIN_COLOR, (int32_t)skin) |
           CharCliAppearanceMake(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)hair) |
           CharCliAppearanceMake(CHAR_APPEARANCE_HAIR_STYLE, (int32_t)style) |
           CharCliAppearanceMake(CHAR_APPEARANCE_FACE, (int32_t)face) |
           CharCliAppearanceMake(CHAR_APPEARANCE_RACE, (int32_t)race) |
           CharCliAppearanceMake(CHAR_APPEARANCE_PROFESSION, (int32_t)profession) |
           CharCliAppearanceMake(CHAR_APPEARANCE_SEX, (int32_t)sex);
}

static void SetPrefFlag(unsigned pref, bool value) {
    // A screen made before the preferences started keeps its choices to itself.
    if (PrefIsInitialized())
        PrefSetFlag(pref, value);
}

void CrContext::Init(uint32_t pregameFrame) {
    m_pregameFrame = pregameFrame;
    m_flags = 0;
    m_state = CREATE_STATES;
    m_nameValid = m_finished = m_netRequestPending = 0;
    SetPrefFlag(CREATE_PREF_FLAG_CREATING, true);
    SetPrefFlag(15, false);
    SetPrefFlag(16, false);
    m_profession = 1;
    // The clock may stand anywhere: the first request of each kind goes at once.
    m_professionRequestTime = TimeGetMs() - CREATE_SLOT_GAP_MS;
    m_chapter = 0;
    m_pendingProfession = CREATE_NO_PROFESSION;
    m_race = 0;
    m_sex = RandomU32() & 1;
    TextSetPlayerSex(m_sex);
    for (unsigned race = 0; race < CREATE_RACES; ++race)
        for (unsigned sex = 0; sex < CREATE_SEXES; ++sex)
            for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession)
                m_appearance[race][sex][profession] = CrRandomAppearance(race, profession, sex);
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
        m_slotItem[slot] = 0;
    m_slotsSent = m_slotsDeferred = 0;
    m_slotRequestTime = TimeGetMs() - CREATE_SLOT_GAP_MS;
    unsigned dyes = 0;
    while (dyes < 8 && ConstItemColorGetDyeIndex(dyes))
        ++dyes;
    uint32_t color = dyes ? ConstItemColorGetDyeIndex(RandomU32() % dyes) : 0;
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
        m_slotColor[slot] = color;
}

void CrContext::SetRoleplay() {
    ChangeFlags(m_flags & ~CREATE_FLAG_PVP);
    SetPrefFlag(CREATE_PREF_FLAG_PVP, false);
    if (m_state != CREATE_STATE_CHAPTER_SELECTION) {
        m_state = CREATE_STATE_CHAPTER_SELECTION;
        Broadcast(CREATE_MSG_STATE_CHANGED, 0);
    }
}

void CrContext::SetPvp() {
    ChangeFlags((m_flags & ~(CREATE_FLAG_MODE_A | CREATE_FLAG_MODE_CHAPTER1 | CREATE_FLAG_SELF_FOUND)) |
                CREATE_FLAG_PVP);
    SetPrefFlag(CREATE_PREF_FLAG_PVP, true);
    if (m_state != CREATE_STATE_CHAPTER_SELECTION) {
        m_state = CREATE_STATE_CHAPTER_SELECTION;
        Broadcast(CREATE_MSG_STATE_CHANGED, 0);
    }
}

uint32_t CrContext::GetAppearanceForSex(unsigned sex) const {
    ASSERT(sex < CREATE_SEXES);
    return m_appearance[m_race][sex][m_profession];
}

uint32_t CrContext::GetProperty(unsigned property) const {
    ASSERT_MSG(property < CHAR_APPEARANCES, "property < CHAR_APPEARANCES");
    return CharCliAppearanceGet(property, GetAppearance());
}

unsigned CrContext::GetPropertyIndex(unsigned property) const {
    return CrPropertyIndex(property, GetProperty(CHAR_APPEARANCE_RACE), m_profession, m_sex, GetProperty(property));
}

unsigned CrContext::GetValueCount(unsigned property) const {
    ASSERT_MSG(property < CHAR_APPEARANCES, "property < CHAR_APPEARANCES");
    return HasChoices(property) ? Count(property, m_race, m_profession, m_sex) : 0;
}

int32_t CrContext::GetBodyScale() const {
    uint32_t raw = GetProperty(CHAR_APPEARANCE_BODY_SCALE);
    return raw >= 8 ? (int32_t)raw - 16 : (int32_t)raw;
}

bool CrContext::IsProfessionAllowed(unsigned profession) const {
    uint32_t chapter = ConstCharGetProfessionChapter(profession);
    return chapter == 0 || chapter == m_chapter;
}

bool CrContext::CanCreate() const {
    return m_nameValid && !m_netRequestPending && !m_slotsDeferred && m_pendingProfession == CREATE_NO_PROFESSION;
}

uint32_t CrContext::GetSlotColor(unsigned slot) const {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    return m_slotColor[slot];
}

uint32_t CrContext::GetSlotItem(unsigned slot) const {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    uint32_t equipSlot = s_slotEquipSlot[slot];
    if (equipSlot == CREATE_NO_EQUIP_SLOT || !ItemCliHasInventory())
        return 0;
    uint32_t shown = 0;
    uint32_t item = ItemCliInventoryGetEquipSlot(ItemCliGetInventoryId(), equipSlot, &shown);
    return shown ? item : 0;
}

uint32_t CrContext::GetSlotItemReported(unsigned slot) const {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    return m_slotItem[slot];
}

bool CrContext::IsSlotBusy(unsigned slot) const {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    return ((m_slotsSent | m_slotsDeferred) >> slot) & 1;
}

void CrContext::SetChapter(uint32_t chapter) {
    ASSERT_MSG(chapter != CHAPTER_4, "chapter != CHAPTER_4");
    ASSERT(chapter <= 3);
    m_chapter = chapter;
    bool raceSet = false;
    if (chapter == 1) {
        m_race = 0;
        raceSet = true;
    } else {
        ChangeFlags(m_flags & ~CREATE_FLAG_MODE_CHAPTER1);
        if (chapter) {
            m_race = chapter - 1;
            raceSet = true;
        }
    }
    if (raceSet) {
        uint32_t& word = Current();
        word = (word & ~CharCliAppearanceMake(CHAR_APPEARANCE_RACE, -1)) |
               CharCliAppearanceMake(CHAR_APPEARANCE_RACE, (int32_t)m_race);
    }
    if (m_chapter) {
        uint32_t profession = ConstCharGetProfessionChapter(m_profession) == m_chapter ? m_profession : 1;
        if (m_finished || m_netRequestPending) {
            bool before = CanCreate();
            m_pendingProfession = profession;
            m_professionRequestTime = TimeGetMs();
            CanCreateBroadcast(before);
        } else {
            SendProfession(profession);
        }
    } else {
        bool before = CanCreate();
        m_pendingProfession = CREATE_NO_PROFESSION;
        CanCreateBroadcast(before);
    }
    Broadcast(CREATE_MSG_CHAPTER_CHANGED, m_chapter);
}

void CrContext::RequestProfession(uint32_t profession) {
    ASSERT(profession && profession < CHAR_PROFESSIONS);
    if (m_finished || m_netRequestPending || !Elapsed(m_professionRequestTime, CREATE_PROFESSION_GAP_MS)) {
        bool before = CanCreate();
        m_pendingProfession = profession;
        m_professionRequestTime = TimeGetMs();
        CanCreateBroadcast(before);
        return;
    }
    SendProfession(profession);
}

void CrContext::SendProfession(uint32_t profession) {
    m_pendingProfession = CREATE_NO_PROFESSION;
    m_professionRequestTime = TimeGetMs();
    BeginNetRequest();
    CharCliRequestCreateProfession(IsPvp() ? 0 : m_chapter, profession);
    // The server re-equips the preview: every equipment slot's colour goes again.
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        if (s_slotEquipSlot[slot] != CREATE_NO_EQUIP_SLOT)
            ItemCliSendEquipColor(s_slotEquipSlot[slot], m_slotColor[slot]);
    }
}

void CrContext::OnProfessionConfirmed(uint32_t profession) {
    if (!profession || profession >= CHAR_PROFESSIONS) {
        // The server's word; a profession outside the table still ends the request.
        EndNetRequest();
        return;
    }
    m_profession = profession;
    Broadcast(CREATE_MSG_PROFESSION_CHANGED, 0);
    Broadcast(CREATE_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_PROFESSION);
    EndNetRequest();
    if (m_state == CREATE_STATE_PROFESSION)
        PlayProfessionMusic();
}

void CrContext::SetSex(uint32_t sex) {
    ASSERT(sex < CREATE_SEXES);
    if (sex == m_sex)
        return;
    m_sex = sex;
    TextSetPlayerSex(sex == 1);
    Broadcast(CREATE_MSG_SEX_CHANGED, 0);
}

void CrContext::SetProperty(unsigned property, int32_t index) {
    ASSERT_MSG(property < CHAR_APPEARANCES, "property < CHAR_APPEARANCES");
    ASSERT_MSG(property != CHAR_APPEARANCE_PROFESSION, "property != CHAR_APPEARANCE_PROFESSION");
    ASSERT_MSG(property != CHAR_APPEARANCE_SEX, "property != CHAR_APPEARANCE_SEX");
    ASSERT_MSG(property != CHAR_APPEARANCE_RACE, "property != CHAR_APPEARANCE_RACE");
    int32_t value = index;
    if (HasChoices(property)) {
        uint32_t mapped = CrPropertyValue(property, GetProperty(CHAR_APPEARANCE_RACE), m_profession, m_sex,
                                          (uint32_t)index);
        // The picks offer only indices below the count: one beyond it is the caller's mistake.
        ASSERT_MSG(mapped != CHAR_APPEARANCE_NONE, "index < value count");
        value = (int32_t)mapped;
    }
    uint32_t& word = Current();
    uint32_t changed = (word & ~CharCliAppearanceMake(property, -1)) | CharCliAppearanceMake(property, value);
    if (changed == word)
        return;
    word = changed;
    Broadcast(CREATE_MSG_APPEARANCE_CHANGED, property);
}

void CrContext::SetState(uint32_t state) {
    ASSERT_MSG(state < CREATE_STATES, "state < CREATE_STATES");
    if (state == m_state)
        return;
    m_state = state;
    Broadcast(CREATE_MSG_STATE_CHANGED, 0);
    if (state == CREATE_STATE_PROFESSION)
        PlayProfessionMusic();
}

void CrContext::ChangeFlags(uint32_t flags) {
    if (flags == m_flags)
        return;
    m_flags = flags;
    Broadcast(CREATE_MSG_FLAGS_CHANGED, 0);
}

void CrContext::SetFlags(uint32_t mask) {
    ChangeFlags(m_flags | mask);
}

void CrContext::ClearFlags(uint32_t mask) {
    ChangeFlags(m_flags & ~mask);
}

void CrContext::SetNameValid(bool valid) {
    bool before = CanCreate();
    m_nameValid = valid;
    CanCreateBroadcast(before);
}

void CrContext::SetSlotColor(unsigned slot, uint32_t color) {
    ASSERT_MSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    if (m_slotColor[slot] == color)
        return;
    m_slotColor[slot] = color;
    RequestSlot(slot);
}

void CrContext::RequestSlot(unsigned slot) {
    bool before = CanCreate();
    // Slots that stand for no equipment slot are only shown, never requested.
    if (s_slotEquipSlot[slot] == CREATE_NO_EQUIP_SLOT || (IsPvp() && !GetSlotItem(slot))) {
        // A PvP character without the item keeps the colour for the preview alone.
        m_slotsDeferred &= ~(1u << slot);
    } else if (m_finished || m_netRequestPending || !Elapsed(m_slotRequestTime, CREATE_SLOT_GAP_MS)) {
        m_slotRequestTime = TimeGetMs();
        m_slotsDeferred |= 1u << slot;
    } else {
        SendSlot(slot);
        return;
    }
    CanCreateBroadcast(before);
}

void CrContext::SendSlot(unsigned slot) {
    m_slotsSent |= 1u << slot;
    m_slotRequestTime = TimeGetMs();
    BeginNetRequest();
    ItemCliSendEquipColor(s_slotEquipSlot[slot], m_slotColor[slot]);
}

void CrContext::Tick() {
    if (m_finished || m_netRequestPending)
        return;
    if (m_pendingProfession != CREATE_NO_PROFESSION) {
        if (Elapsed(m_professionRequestTime, CREATE_PROFESSION_GAP_MS))
            SendProfession(m_pendingProfession);
        return;
    }
    if (m_slotsDeferred && Elapsed(m_slotRequestTime, CREATE_SLOT_GAP_MS)) {
        unsigned slot = (unsigned)__builtin_ctz(m_slotsDeferred);
        m_slotsDeferred &= ~(1u << slot);
        SendSlot(slot);
    }
}

void CrContext::OnItemAdded(uint32_t item) {
    UiIconRelease(item);
    // An item the item module no longer holds matches no slot.
    uint32_t equipSlot = ItemCliGetInventoryOf(item) ? ItemCliGetEquippedSlot(item) : ITEM_EQUIP_SLOT_NONE;
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        if (s_slotEquipSlot[slot] != equipSlot)
            continue;
        m_slotItem[slot] = item;
        m_slotsSent &= ~(1u << slot);
        Broadcast(CREATE_MSG_SLOT_ITEM_CHANGED, slot);
        break;
    }
    EndNetRequest();
}

void CrContext::OnItemRemoved(uint32_t item) {
    UiIconRelease(item);
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        if (!item || m_slotItem[slot] != item)
            continue;
        m_slotItem[slot] = 0;
        m_slotsSent &= ~(1u << slot);
        Broadcast(CREATE_MSG_SLOT_ITEM_CHANGED, slot);
        break;
    }
    EndNetRequest();
}

void CrContext::BeginNetRequest() {
    ASSERT_MSG(!m_netRequestPending, "!m_netRequestPending");
    bool before = CanCreate();
    m_netRequestPending = 1;
    CanCreateBroadcast(before);
}

void CrContext::EndNetRequest() {
    bool before = CanCreate();
    m_netRequestPending = 0;
    CanCreateBroadcast(before);
}

void CrContext::CanCreateBroadcast(bool before) {
    if (before != CanCreate())
        Broadcast(CREATE_MSG_CAN_CREATE_CHANGED, 0);
}

void CrContext::PlayProfessionMusic() const {
    SndSetMusicMode(CREATE_MUSIC_MODE_PROFESSION, (int32_t)CrProfessionMusicKey(m_profession));
}

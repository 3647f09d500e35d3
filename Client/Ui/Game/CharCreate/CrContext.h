#pragma once
// The model of the character-creation screen: every choice made so far, the game server's
// preview character kept in step with them, and a screen-local broadcast (CREATE_MSG_*) for
// every change. Choices that only the client keeps (sex, looks, modes, step, the name's
// validity) change at once; the chapter and profession and the item colours go to the server,
// throttled: one request per tick, none while an answer is outstanding, a burst sent once
// after its last change. Any item or profession answer ends the outstanding request.

#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Programmer/ConstCharAppearance.h"

#include <stdint.h>

constexpr unsigned CREATE_RACES = 3;
constexpr unsigned CREATE_SEXES = 2;
constexpr unsigned EQUIPMENT_SLOTS = 9;
constexpr unsigned CREATE_NO_PROFESSION = CHAR_PROFESSIONS;  // nothing parked
constexpr uint32_t CREATE_NO_EQUIP_SLOT = 0xFFFFFFFF;
constexpr uint32_t CHAPTER_4 = 4;

enum : uint32_t {
    CHAR_APPEARANCE_FACE = 0,
    CHAR_APPEARANCE_HAIR_COLOR = 1,
    CHAR_APPEARANCE_HAIR_STYLE = 2,
    CHAR_APPEARANCE_PROFESSION = 3,
    CHAR_APPEARANCE_RACE = 4,
    CHAR_APPEARANCE_BODY_SCALE = 5,
    CHAR_APPEARANCE_SEX = 6,
    CHAR_APPEARANCE_SKIN_COLOR = 7,
};

enum : uint32_t {
    CREATE_FLAG_SHOW_HEAD = 1,
    CREATE_FLAG_PVP = 2,
    CREATE_FLAG_MODE_A = 4,
    CREATE_FLAG_MODE_CHAPTER1 = 8,
    CREATE_FLAG_SELF_FOUND = 16,
};

enum : uint32_t {
    CREATE_STATE_CHAPTER_SELECTION = 0,
    CREATE_STATE_PROFESSION = 1,
    CREATE_STATE_SEX = 2,
    CREATE_STATE_APPEARANCE = 3,
    CREATE_STATE_BODY = 4,
    CREATE_STATE_NAME = 5,
    CREATE_STATES = 6,
};

// Broadcast with lparam 0.
enum : uint32_t {
    CREATE_MSG_APPEARANCE_CHANGED = 0x20000000,  // wp: the property
    CREATE_MSG_SEX_CHANGED = 0x20000001,
    CREATE_MSG_CHAPTER_CHANGED = 0x20000002,  // wp: the chapter
    CREATE_MSG_CAN_CREATE_CHANGED = 0x20000003,
    CREATE_MSG_SLOT_ITEM_CHANGED = 0x20000004,  // wp: the creation slot
    CREATE_MSG_FLAGS_CHANGED = 0x20000005,
    CREATE_MSG_PROFESSION_CHANGED = 0x20000006,
    CREATE_MSG_STATE_CHANGED = 0x20000008,
};

// Gaps of the throttles, in milliseconds.
constexpr uint32_t CREATE_PROFESSION_GAP_MS = 50;
constexpr uint32_t CREATE_SLOT_GAP_MS = 500;

// Flag preferences the screen keeps: 13 is set while creating, 14 tells a PvP character, 15
// and 16 are cleared.
constexpr unsigned CREATE_PREF_FLAG_CREATING = 13;
constexpr unsigned CREATE_PREF_FLAG_PVP = 14;

// The music mode of the profession step and the ten profession themes' keys (profession 1 up).
constexpr int32_t CREATE_MUSIC_MODE_PROFESSION = 4;
uint32_t CrProfessionMusicKey(unsigned profession);

// The equipment slot a creation slot stands for; CREATE_NO_EQUIP_SLOT for slots 7 and 8.
uint32_t CrSlotEquipSlot(unsigned slot);

// The creation kind of the create request, from the mode flags: bit 0 chapter-1 mode, bit 1
// mode A, bit 2 self-found.
uint32_t CrCreationKind(uint32_t flags);

class CrContext {
public:
    void Init(uint32_t pregameFrame);
    void SetRoleplay();
    void SetPvp();

    uint32_t GetAppearance() const { return m_appearance[m_race][m_sex][m_profession]; }
    uint32_t GetAppearanceForSex(unsigned sex) const;
    uint32_t GetProperty(unsigned property) const;
    // The index of the current value of a picked property (face, hair colour, style, skin).
    unsigned GetPropertyIndex(unsigned property) const;
    // The number of choices of the property for the current race, sex and profession; 0 for
    // the properties that offer none.
    unsigned GetValueCount(unsigned property) const;
    // The body scale as the signed value -8 to 7.
    int32_t GetBodyScale() const;
    uint32_t GetRace() const { return m_race; }
    uint32_t GetSex() const { return m_sex; }
    uint32_t GetChapter() const { return m_chapter; }
    uint32_t GetProfession() const { return m_profession; }
    uint32_t GetState() const { return m_state; }
    uint32_t GetPregameFrame() const { return m_pregameFrame; }
    uint32_t TestFlags(uint32_t mask) const { return m_flags & mask; }
    bool IsPvp() const { return (m_flags & CREATE_FLAG_PVP) != 0; }
    bool IsProfessionAllowed(unsigned profession) const;
    bool CanCreate() const;
    bool IsFinished() const { return m_finished != 0; }
    bool IsRequestPending() const { return m_netRequestPending != 0; }
    // CREATE_NO_PROFESSION when none waits for the throttle.
    uint32_t GetPendingProfession() const { return m_pendingProfession; }
    uint32_t GetSlotColor(unsigned slot) const;
    // The item the controlled inventory holds, shown, in the slot's equipment slot; 0 for none.
    uint32_t GetSlotItem(unsigned slot) const;
    // The item the server's answers put into the slot.
    uint32_t GetSlotItemReported(unsigned slot) const;
    uint32_t GetSlotEquipSlot(unsigned slot) const { return CrSlotEquipSlot(slot); }
    bool IsSlotBusy(unsigned slot) const;

    void SetChapter(uint32_t chapter);
    void RequestProfession(uint32_t profession);
    void SetSex(uint32_t sex);
    void SetProperty(unsigned property, int32_t index);
    void SetState(uint32_t state);
    void SetFlags(uint32_t mask);
    void ClearFlags(uint32_t mask);
    void SetNameValid(bool valid);
    void SetSlotColor(unsigned slot, uint32_t color);
    void SetFinished() { m_finished = 1; }

    void OnProfessionConfirmed(uint32_t profession);
    void OnItemAdded(uint32_t item);
    void OnItemRemoved(uint32_t item);
    void Tick();

private:
    uint32_t& Current() { return m_appearance[m_race][m_sex][m_profession]; }
    void SendProfession(uint32_t profession);
    void RequestSlot(unsigned slot);
    void SendSlot(unsigned slot);
    void BeginNetRequest();
    void EndNetRequest();
    void ChangeFlags(uint32_t flags);
    void CanCreateBroadcast(bool before);
    void PlayProfessionMusic() const;

    uint32_t m_appearance[CREATE_RACES][CREATE_SEXES][CHAR_PROFESSIONS] = {};
    uint32_t m_nameValid = 0;
    uint32_t m_finished = 0;
    uint32_t m_netRequestPending = 0;
    uint32_t m_flags = 0;
    uint32_t m_race = 0;
    uint32_t m_pregameFrame = 0;
    uint32_t m_sex = 0;
    uint32_t m_state = CREATE_STATES;
    uint32_t m_slotItem[EQUIPMENT_SLOTS] = {};
    uint32_t m_slotColor[EQUIPMENT_SLOTS] = {};
    uint32_t m_slotsSent = 0;
    uint32_t m_slotsDeferred = 0;
    uint32_t m_slotRequestTime = 0;
    uint32_t m_chapter = 0;
    uint32_t m_profession = 1;
    uint32_t m_professionRequestTime = 0;
    uint32_t m_pendingProfession = CREATE_NO_PROFESSION;
};

// A random appearance word of (race, profession, sex): 0 when one of its choice lists is empty.
uint32_t CrRandomAppearance(unsigned race, unsigned profession, unsigned sex);
// Index to value of a property for (race, profession, sex); CHAR_APPEARANCE_NONE for an index
// beyond the choices. Identity for the properties without choices.
uint32_t CrPropertyValue(unsigned property, unsigned race, unsigned profession, unsigned sex, uint32_t index);
// The inverse: the value itself when no index maps to it.
uint32_t CrPropertyIndex(unsigned property, unsigned race, unsigned profession, unsigned sex, uint32_t value);

#pragma once
// Character views: the view of every character agent, non-player or player. Here: the record
// a character view keeps, its shown copy of the character data, its action and effect queues,
// the held items and the override class, the name colour with the ring style and name plate
// it gives, the party side and the alert count, the camera character's view point, its model
// collection, the null view that holds what belongs to no agent, and the module's start and
// end.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvCharGhost.h"

// The allegiance of a character the character client has told nothing about.
constexpr uint8_t AV_ALLEGIANCE_UNKNOWN = 7;
// No item held in a hand.
constexpr uint32_t AV_CHAR_NO_ITEM = 0;

// View-state bits of m_viewFlags.
enum : uint32_t {
    CHAR_VIEW_ALERT = 0x1,
    CHAR_VIEW_NPC_ITEM = 0x2,
    CHAR_VIEW_OWN = 0x4,
    CHAR_VIEW_DEAD = 0x8,
    CHAR_VIEW_SECOND_VARIANT = 0x200,  // gendered effect files and titles take their second form
    CHAR_VIEW_TINT_SUPPRESSED = 0x1000,
    CHAR_VIEW_DEATH_PENDING = 0x10000,  // the death is played on the next update
    CHAR_VIEW_PARTY_SIDE = 0x20000,
    CHAR_VIEW_CAMERA = 0x400000,
};

// Class record flags the views read (the display record's flags word).
enum : uint32_t {
    CHAR_CLASS_FLAG_DEAD_TARGETABLE = 0x8,
    CHAR_CLASS_FLAG_COMPANION = 0x10,
    CHAR_CLASS_FLAG_HERO = 0x20,
    CHAR_CLASS_FLAG_CLASS_PROFESSION = 0x2030,
    CHAR_CLASS_FLAG_NO_MATCH = 0x10000,
};
// Map flag of team games: names and rings take the team colour.
constexpr uint32_t AV_MAP_FLAG_TEAMS = 0x40000;

// Seconds the alert stance lasts after the last alerting event.
constexpr float CHAR_ALERT_SECONDS = 4.0f;

// Filter bits Matches reads besides the kind and allegiance bits.
enum : uint32_t {
    AV_FILTER_ALLY_ITEM_HOLDER = 0x4,     // with an NPC item attached, any allegiance
    AV_FILTER_COMPANIONS = 0x20,         // companion classes, any allegiance
    AV_FILTER_PLAYERS = 0x100,           // players, any allegiance
    AV_FILTER_DEAD_NOT_FIRST = 0x800,    // << (allegiance - 1): not the dead of that allegiance
    AV_FILTER_NOT_STATUS_4_DEAD = 0x20000,
    AV_FILTER_LIVING_NOT_FIRST = 0x40000,  // << (allegiance - 1): not the living of that allegiance
    AV_FILTER_NOT_CAMERA = 0x2000000,
    AV_FILTER_PREFER_DEAD = 0x4000000,
    AV_FILTER_PREFER_ALLEGIANCE_6 = 0x8000000,
};

// The bar over a character's head: its fill and mode as last built, and its geometry and
// model once drawn (AvCharStatusBar).
struct CharStatusBar {
    float fill = 1;
    bool highlighted = false;
    uint32_t colour = 0;
    uint32_t builds = 0;  // rebuilds since the view was made
    HandleRec* geometry = nullptr;  // made when first drawn
    HandleRec* model = nullptr;
    HandleRec* pointer = nullptr;   // the bobbing marker's model, made when first drawn
};

// The name colour record AvCharQuery fills: the ring's, the plate's and the bar's colours.
struct AvCharNameColour {
    uint32_t ring;   // the selection style's and the status bar's colour
    uint32_t plate;  // the name plate's colour
};

class CCharView : public CAgentView {
public:
    CCharView(uint32_t agentId, uint32_t classId, uint32_t playerId, uint8_t allegiance);
    ~CCharView() override;
    void GetSelectionStyle(bool selected, AvSelectionStyle* style) override;
    void GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) override;
    void Update(float dt) override;
    void FlushPending() override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;
    // The body's cylinder: the middle of the height while standing, the lowest fifth when dead.
    bool IntersectRay(const Vec3& origin, const Vec3& direction, float* distance) override;
    uint32_t Matches(uint32_t filter, float* priority) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    // The colour of the character's name: plate true for the plate's shade of a team colour.
    uint32_t NameColour(bool plate) const;
    // The class record's flags word (of the override class while transformed).
    uint32_t ClassFlags() const;
    bool IsDead() const { return (m_viewFlags & CHAR_VIEW_DEAD) != 0; }

    TList<IAgentView::ActionChar> m_actionQueue{&IAgentView::ActionChar::queueLink};
    TList<IAgentView::EffectChar> m_effectQueue{&IAgentView::EffectChar::queueLink};
    TList<IAgentView::LinkObject> m_linkObjects{&IAgentView::LinkObject::link};
    CharPlayState m_play;
    // The composite (and the override class's while transformed) with their animation sets.
    HandleRec* m_composite = nullptr;
    HandleRec* m_compositeOverride = nullptr;
    CCharAnimSet* m_animSetModel = nullptr;
    CCharAnimSet* m_animSetOverride = nullptr;
    uint8_t m_compositeDetail = 2;  // 2: chosen at the first build
    bool m_compositeIsPlayer = false;  // a player's composite: tinted through its tabard
    uint8_t m_glow = 0xFF;  // the glow given (CHAR_GLOW_NONE for none)
    uint32_t m_classId;
    uint32_t m_classOverride = 0;
    uint32_t m_playerId;
    uint32_t m_viewFlags = 0;
    float m_attackInterval = 0;
    float m_attackModifier = 1;
    uint32_t m_weaponItem[2] = {AV_CHAR_NO_ITEM, AV_CHAR_NO_ITEM};
    uint8_t m_weaponKind = 46;  // the main hand's weapon kind; 46 for none
    uint8_t m_weaponSoundKind = 0;
    uint16_t m_skillId = 0;
    uint8_t m_allegiance;
    bool m_isCamera = false;
    uint8_t m_comboState = 0;
    float m_opacity = 1;
    float m_opacityRate = 0;
    float m_opacityTarget = 1;
    CharStatusBar m_statusBar;
    // The voice line playing, and the sound the mouth follows (AvCharGhost).
    HandleRec* m_voiceSound = nullptr;
    HandleRec* m_lipSyncSound = nullptr;
    // The shadow while the character is near and drawn (AvShadow).
    HandleRec* m_shadow = nullptr;
    // The agent's record (the server's latest word) and the state as shown. The null view has
    // no record.
    IAgentView::CCharData* m_charData;
    IAgentView::CCharData m_dataVisible;
    // The coded name a plate shows when it is not the character client's own text.
    TArray<char16_t> m_plateText;
};

// Animation steps from this many seconds on are refused.
constexpr float CHAR_MAX_ANIMATION_STEP = 10000;
// The elapsed time at the view's animation scale; 0 for a negative or too long step (logged).
float CharViewAnimationStep(const CCharView* view, float dt);
// The shadow is dropped while culled, shadowless, undrawn last frame or beyond the shadow
// distance; otherwise made when missing and updated for dt seconds, the model at step. True
// when the shadow animated the model by step (a projected shadow draws it).
bool CharViewUpdateShadow(CCharView* view, bool culled, float dt, float step);

// The view that holds effects and actions that belong to no agent; null outside a map.
CCharView* CharViewGetNull();

// The camera follows the character (or no longer): the camera character carries the view
// point with it.
void CharViewSetCameraAgent(CCharView* view, bool on);
// Works out whether the character stands on the own party's side; an alert view moves the
// registry's alert count with it.
void CharViewRefreshPartySide(CCharView* view);
// The scripted animation ends and the held items come back.
void CharViewEndScripted(CCharView* view);

// The character attacks, is hit or uses a skill: it takes (or keeps) the alert stance for
// CHAR_ALERT_SECONDS more.
void CharViewEnterAlert(CCharView* view);
// The alert stance ends now, its pending end dropped.
void CharViewLeaveAlert(CCharView* view);
// The animation a death plays.
constexpr uint32_t CHAR_ANIM_DEATH = 62;
// The death pending is played: the stance ends, the view lies dead, its queued actions are
// shown and the death animation plays; filters, plate and selection see it dead.
void CharViewPlayDeath(CCharView* view);
// Opacity 0 to 1 over ms (0: at once); the update moves it on.
void CharViewFadeTo(CCharView* view, float opacity, uint32_t ms);

// Queued as effects: the combo state reaches the interface, the allegiance the selection
// module, when shown. A combo state of 0 is shown at once and drops a queued one.
void CharViewSetComboState(CCharView* view, uint8_t state);
void CharViewSetAllegiance(CCharView* view, uint8_t allegiance);

// The professions shown: the class record's for a primary of 0 where the class gives one.
void CharViewGetProfessions(const CCharView* view, uint8_t* primary, uint8_t* secondary);

void CharViewStartup();
void CharViewShutdown();
